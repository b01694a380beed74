# The text-file field readers of the general built-ins; they need only the Shift-JIS helpers.
add_executable(text_fields_fuzz
  text_fields_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/core/builtins/text_fields.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sjis.cpp
)
target_compile_options(text_fields_fuzz PRIVATE ${fuzz_flags})
target_link_options(text_fields_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz text_fields_fuzz)
