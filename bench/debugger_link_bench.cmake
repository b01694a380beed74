# The debugger link attached against detached and Lua's line hook; its round trip against a bare
# socket pair.
add_executable(debugger_link_bench debugger_link_bench.cpp)
target_link_libraries(debugger_link_bench PRIVATE shell bvo_assembler platform_headless benchmark::benchmark
  PkgConfig::LUA)
target_include_directories(debugger_link_bench PRIVATE ${CMAKE_SOURCE_DIR})
