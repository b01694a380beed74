# The movie opener and decoder (FFmpeg under the whitelists and limits) over a whole file.
pkg_check_modules(FUZZ_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
add_executable(movie_fuzz
  movie_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/os_video.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/movie/ffmpeg_video.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/os_module.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/os_files.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sjis.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/cp932_table.cpp
)
# The CP932 table is written at build time (src/platform/CMakeLists.txt).
target_include_directories(movie_fuzz PRIVATE ${CP932_TABLE_DIR})
add_dependencies(movie_fuzz cp932_table_data)
target_compile_options(movie_fuzz PRIVATE ${fuzz_flags})
target_link_options(movie_fuzz PRIVATE ${fuzz_flags})
target_link_libraries(movie_fuzz PRIVATE PkgConfig::FUZZ_FFMPEG Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(fuzz movie_fuzz)
