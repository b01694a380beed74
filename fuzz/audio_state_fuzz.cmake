# The audio part of a save header over the instrumented core of script_fuzz.cmake, with the stream
# stand-in of the sound tests in place of the streams. Included after it.
add_executable(audio_state_fuzz audio_state_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/media/sound/audio_slots.cpp
  ${CMAKE_SOURCE_DIR}/src/media/sound/audio_state.cpp
  ${CMAKE_SOURCE_DIR}/tests/media/sound/stream_double.cpp)
target_link_libraries(audio_state_fuzz PRIVATE fuzz_script_core)
target_compile_options(audio_state_fuzz PRIVATE ${fuzz_flags})
target_link_options(audio_state_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz audio_state_fuzz)
