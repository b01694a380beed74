# The debugger link's frame decoder; the "/DEBUG:" reader and the editor-template splitter.
add_executable(link_frame_fuzz link_frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/platform/os_link_frames.cpp)
add_executable(command_words_fuzz command_words_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/shell/devtools/command_words.cpp)
foreach(target link_frame_fuzz command_words_fuzz)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${target})
endforeach()
