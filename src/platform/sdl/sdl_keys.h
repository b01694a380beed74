// SDL scancodes to our virtual-key codes (os_keys.h). Internal to the sdl backend.
#pragma once
#include <SDL.h>
#include <cstdint>

// The code a key message carries for the key at this position, 0 for a key we have no code for.
// Keys are mapped by position, as they sit on a US or Japanese keyboard: the key right of L is always
// OS_VK_OEM_1 and the key right of Q always OS_VK_W, whatever the active layout prints on them. Both Shift keys give
// OS_VK_SHIFT, both Ctrl keys OS_VK_CONTROL and both Alt keys OS_VK_MENU. With Num Lock off (no KMOD_NUM in mod) the
// numeric keypad gives the cursor keys, Home, End, Page Up/Down, Insert, Delete and OS_VK_CLEAR.
uint32_t sdl_scancode_to_vk(SDL_Scancode scancode, uint16_t mod);
