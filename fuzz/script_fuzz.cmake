# The script machine. The three targets link one instrumented build of the engine core, the graphics
# library (for the drawing built-ins), the platform layer with its headless backend and the assembler; the interpreter is built with its step bound, so
# that a run of random code always ends. Included from this folder's CMakeLists.txt.
function(fuzz_sources_of target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(paths)
  foreach(s ${sources})
    if(IS_ABSOLUTE ${s})
      list(APPEND paths ${s})
    else()
      list(APPEND paths ${dir}/${s})
    endif()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

fuzz_sources_of(core core_sources)
fuzz_sources_of(graphics graphics_sources)
fuzz_sources_of(platform platform_sources)
fuzz_sources_of(platform_headless headless_sources)
add_library(fuzz_script_core STATIC ${core_sources} ${graphics_sources} ${platform_sources} ${headless_sources}
  ${CMAKE_SOURCE_DIR}/tools/bvo_assembler.cpp)
target_include_directories(fuzz_script_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
# The CP932 table is written at build time (src/platform/CMakeLists.txt).
target_include_directories(fuzz_script_core PRIVATE ${CP932_TABLE_DIR})
add_dependencies(fuzz_script_core cp932_table_data)
target_compile_definitions(fuzz_script_core PUBLIC BRIVEL_VM_STEP_LIMIT=1)
target_compile_options(fuzz_script_core PRIVATE -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# What the libraries themselves link, less the libraries built here.
foreach(target core graphics platform platform_headless)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link ${links})
    if(NOT link MATCHES "^(core|graphics|platform|platform_headless)$")
      target_link_libraries(fuzz_script_core PUBLIC ${link})
    endif()
  endforeach()
endforeach()

foreach(target script_object_fuzz scrambled_object_fuzz script_run_fuzz)
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE fuzz_script_core)
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${target})
endforeach()
