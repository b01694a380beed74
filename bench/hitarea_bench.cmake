# Hit-area hover and neighbour search over 1,000 areas against a linear SDL_PointInRect scan.
pkg_check_modules(SDL2_BENCH REQUIRED IMPORTED_TARGET sdl2)
add_executable(hitarea_bench hitarea_bench.cpp)
target_link_libraries(hitarea_bench PRIVATE shell platform_headless benchmark::benchmark PkgConfig::SDL2_BENCH)
