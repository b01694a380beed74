# The glyph cache file reader; it needs nothing else of the tree.
add_executable(glyph_cache_file_fuzz
  glyph_cache_file_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/graphics/text/glyph_cache_file.cpp
)
target_compile_options(glyph_cache_file_fuzz PRIVATE ${fuzz_flags})
target_link_options(glyph_cache_file_fuzz PRIVATE ${fuzz_flags})
add_dependencies(fuzz glyph_cache_file_fuzz)
