# The open menu bar drawn by the ImGui layer on the software path against SDL's own blit of the frame.
if(BRIVEL_SDL)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  add_executable(menu_bench menu_bench.cpp)
  target_link_libraries(menu_bench PRIVATE platform_sdl PkgConfig::SDL2 benchmark::benchmark)
  target_include_directories(menu_bench PRIVATE ${CMAKE_SOURCE_DIR})
endif()
