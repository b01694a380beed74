# The frame compositor per frame, and against pixman compositing the same sprites.
if(NOT TARGET PkgConfig::PIXMAN)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
endif()
add_executable(sprite_bench sprite_bench.cpp)
target_link_libraries(sprite_bench PRIVATE graphics platform_headless benchmark::benchmark PkgConfig::PIXMAN)
