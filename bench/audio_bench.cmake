# Mixing 32 buffers against SDL_MixAudioFormat (with SDL_AudioStream for the resampled ones).
pkg_check_modules(SDL2_AUDIO_BENCH REQUIRED IMPORTED_TARGET sdl2)
add_executable(audio_bench audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE platform_headless benchmark::benchmark PkgConfig::SDL2_AUDIO_BENCH)
