# The save file reader and the system data reader, over the instrumented script machine and message
# text of script_fuzz.cmake and text_fuzz.cmake. Included after them.
foreach(target save_file_fuzz system_data_fuzz)
  add_executable(${target} ${target}.cpp
    ${CMAKE_SOURCE_DIR}/src/shell/save/save_file.cpp
    ${CMAKE_SOURCE_DIR}/src/shell/save/system_data.cpp
    ${CMAKE_SOURCE_DIR}/src/media/sound/audio_slots.cpp
    ${CMAKE_SOURCE_DIR}/src/media/sound/audio_state.cpp
    ${CMAKE_SOURCE_DIR}/tests/media/sound/stream_double.cpp)
  target_link_libraries(${target} PRIVATE fuzz_text)
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${target})
endforeach()
