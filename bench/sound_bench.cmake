# The Ogg reader against libvorbisfile's ov_read, the ADPCM decoder against libavcodec's adpcm_ms.
pkg_check_modules(SOUND_PEERS REQUIRED IMPORTED_TARGET vorbisfile libavcodec libavutil)
add_executable(sound_bench sound_bench.cpp)
target_include_directories(sound_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(sound_bench PRIVATE media platform_headless sound_writer benchmark::benchmark
  PkgConfig::SOUND_PEERS)
