# The settings store's values-file reader and writer; they need nothing else.
add_executable(store_file_fuzz
  store_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/store_file.cpp
)
target_compile_options(store_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(store_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz store_file_fuzz)
