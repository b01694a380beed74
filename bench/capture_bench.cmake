# The capture's BMP file against SDL_SaveBMP of the same pixels.
pkg_check_modules(SDL2_CAPTURE_BENCH REQUIRED IMPORTED_TARGET sdl2)
add_executable(capture_bench capture_bench.cpp)
target_link_libraries(capture_bench PRIVATE shell platform_headless benchmark::benchmark PkgConfig::SDL2_CAPTURE_BENCH)
target_include_directories(capture_bench PRIVATE ${CMAKE_SOURCE_DIR})
