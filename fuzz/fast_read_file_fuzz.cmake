# The fast-read file reader; it needs nothing else.
add_executable(fast_read_file_fuzz
  fast_read_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/folders/fast_read_file.cpp
)
target_compile_options(fast_read_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(fast_read_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz fast_read_file_fuzz)
