// Choosing and starting the platform backend.
#pragma once

// Starts the backend named by BRIVEL_PLATFORM ("headless", or "sdl", the default). The headless
// backend reads its controls from the environment: BRIVEL_HEADLESS_LOG, BRIVEL_HEADLESS_ANSWERS,
// BRIVEL_HEADLESS_LIMIT_MS, BRIVEL_HEADLESS_SCREENSHOT. The calling thread becomes the main thread.
// False when the backend cannot start (no display, say); the reason is in os_init_error().
bool os_init();
const char* os_init_error();
const char* os_backend_name();
bool os_is_main_thread();
