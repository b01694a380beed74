# The sound readers over the data sources. The two targets link the instrumented core of the script
# targets (script_fuzz.cmake, included first) and an instrumented build of the media library.
fuzz_sources_of(media media_sources)
add_library(fuzz_sound STATIC ${media_sources})
target_link_libraries(fuzz_sound PUBLIC fuzz_script_core PkgConfig::VORBIS)
target_compile_options(fuzz_sound PRIVATE -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

foreach(target wav_reader_fuzz ogg_reader_fuzz)
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE fuzz_sound)
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${target})
endforeach()
