# The script interpreter against Lua 5.4 on the same small programs.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
add_executable(interpreter_bench interpreter_bench.cpp)
target_link_libraries(interpreter_bench PRIVATE core bvo_assembler platform_headless benchmark::benchmark PkgConfig::LUA)
