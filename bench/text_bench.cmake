# Text drawing against FreeType's own grey rendering of the same glyphs.
add_executable(text_bench text_bench.cpp)
target_link_libraries(text_bench PRIVATE graphics platform_headless platform_direct benchmark::benchmark PkgConfig::FONTS)
