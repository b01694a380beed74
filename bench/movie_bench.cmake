# The texture path of a movie; bench/movie_bench.py runs it against the ffmpeg program.
add_executable(movie_bench movie_bench.cpp)
target_include_directories(movie_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(movie_bench PRIVATE graphics platform_headless platform_direct)
