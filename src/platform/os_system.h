// Facts about the machine.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/os_window.h"

int os_processor_count();
// Available physical memory in bytes.
uint64_t os_available_memory();
// Whether the processor has MMX (always on x86-64).
bool os_cpu_has_mmx();
// The user's locale id; 1041 (Japanese) unless the backend knows better.
uint32_t os_locale_id();
// The size of the screen the main window is on, in pixels.
void os_screen_size(int* width, int* height);
// The rectangle that holds every screen of the desktop, in the coordinates windows are placed in.
// With one screen: {0, 0, width, height} of os_screen_size.
os_rect os_virtual_screen();

// Whether the medium that holds the path is removable (a USB stick, a disc) or mounted read-only: the
// kind of medium a fixed disk's copy of the data is worth making for. False for a path that does not
// exist.
bool os_medium_removable(std::string_view path);

// Keeps memory the program frees for its own later allocations instead of handing it back to the
// system at once: the engine frees and makes pictures of the same sizes all the time, and fresh
// memory costs a page fault per 4 KiB. Called once at start-up.
void os_keep_freed_memory();
