# Blends and scaled copies against pixman.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_executable(page_bench page_bench.cpp)
target_link_libraries(page_bench PRIVATE graphics benchmark::benchmark PkgConfig::PIXMAN)
