# The headless input file's reader and the ".cur" cursor reader; each needs nothing else of the tree.
add_executable(input_file_fuzz
  input_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/headless/headless_input_file.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sjis.cpp
)
target_compile_options(input_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(input_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz input_file_fuzz)

add_executable(cur_file_fuzz
  cur_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/input/cur_file.cpp
)
target_compile_options(cur_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(cur_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz cur_file_fuzz)
