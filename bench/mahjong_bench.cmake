# Mahjong hand evaluations and tenpai tests per second.
add_executable(mahjong_bench mahjong_bench.cpp)
target_link_libraries(mahjong_bench PRIVATE mahjong platform_headless benchmark::benchmark)
