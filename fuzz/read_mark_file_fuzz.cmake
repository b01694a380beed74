# The read-mark file reader; it needs nothing else of the tree.
add_executable(read_mark_file_fuzz
  read_mark_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/core/vm/read_mark_file.cpp
)
target_compile_options(read_mark_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(read_mark_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz read_mark_file_fuzz)
