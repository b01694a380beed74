# Save files against glibc stdio, the thumbnail against libswscale's area scaler.
pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
add_executable(save_bench save_bench.cpp)
target_link_libraries(save_bench PRIVATE shell bvo_assembler platform_headless benchmark::benchmark PkgConfig::SWSCALE)
