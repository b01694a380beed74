# The scaled presentation of a full frame against libswscale.
pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
add_executable(display_bench display_bench.cpp)
target_link_libraries(display_bench PRIVATE graphics platform_headless benchmark::benchmark PkgConfig::SWSCALE)
