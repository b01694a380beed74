# The drawing built-ins through the dispatcher against pixman.
if(NOT TARGET PkgConfig::PIXMAN)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
endif()
add_executable(draw_bench draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE graphics platform_headless benchmark::benchmark PkgConfig::PIXMAN)
