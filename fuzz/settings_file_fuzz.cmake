# The settings file reader; it needs only the Shift-JIS helpers.
add_executable(settings_file_fuzz
  settings_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/core/config/settings_file.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sjis.cpp
)
target_compile_options(settings_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(settings_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz settings_file_fuzz)
