# The message text's logic that needs no font: the backlog walkers and replay, the control escapes and
# the line breaker, over the instrumented script machine of script_fuzz.cmake. Included after it.
set(text_fuzz_sources)
foreach(s backlog backlog_builtins console control_escape kinsoku line_break text_services text_style)
  list(APPEND text_fuzz_sources ${CMAKE_SOURCE_DIR}/src/graphics/text/${s}.cpp)
endforeach()
add_library(fuzz_text STATIC ${text_fuzz_sources})
target_link_libraries(fuzz_text PUBLIC fuzz_script_core)
target_compile_options(fuzz_text PRIVATE -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

foreach(target backlog_fuzz text_escape_fuzz line_break_fuzz)
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE fuzz_text)
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${target})
endforeach()
