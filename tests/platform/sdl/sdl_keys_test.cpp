// The scancode table against the keys the engine's key map names: the keypad with and without Num
// Lock, the modifiers by their general codes, and the keys of Japanese keyboards.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/os_keys.h"

namespace {

// Each row is one lookup: sdl_scancode_to_vk gets the scancode and modifier bits and must return
// the row's key code. Several keypad keys come twice because Num Lock decides the result:
// SDL_SCANCODE_KP_4 with KMOD_NUM gives OS_VK_NUMPAD4, with 0 it gives OS_VK_LEFT. Left and right
// modifiers share a code, so SDL_SCANCODE_RCTRL expects plain OS_VK_CONTROL.
TEST(sdl_keys, map_scancodes_to_the_engine_keys) {
    struct key_case {
        SDL_Scancode scancode;
        uint16_t mod;
        uint32_t vk;
    };
    const key_case cases[] = {
        {SDL_SCANCODE_KP_4, KMOD_NUM, OS_VK_NUMPAD4},   {SDL_SCANCODE_KP_4, 0, OS_VK_LEFT},
        {SDL_SCANCODE_KP_6, KMOD_NUM, OS_VK_NUMPAD6},   {SDL_SCANCODE_KP_6, 0, OS_VK_RIGHT},
        {SDL_SCANCODE_KP_8, 0, OS_VK_UP},               {SDL_SCANCODE_KP_2, 0, OS_VK_DOWN},
        {SDL_SCANCODE_KP_5, 0, OS_VK_CLEAR},            {SDL_SCANCODE_KP_5, KMOD_NUM, OS_VK_NUMPAD5},
        {SDL_SCANCODE_KP_0, 0, OS_VK_INSERT},           {SDL_SCANCODE_KP_0, KMOD_NUM, OS_VK_NUMPAD0},
        {SDL_SCANCODE_KP_PERIOD, 0, OS_VK_DELETE},      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, OS_VK_DECIMAL},
        {SDL_SCANCODE_KP_9, 0, OS_VK_PRIOR},            {SDL_SCANCODE_KP_3, 0, OS_VK_NEXT},
        {SDL_SCANCODE_KP_ENTER, 0, OS_VK_RETURN},       {SDL_SCANCODE_KP_MULTIPLY, 0, OS_VK_MULTIPLY},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0, OS_VK_NUMLOCK},  {SDL_SCANCODE_SCROLLLOCK, 0, OS_VK_SCROLL},
        {SDL_SCANCODE_LSHIFT, 0, OS_VK_SHIFT},          {SDL_SCANCODE_RCTRL, 0, OS_VK_CONTROL},
        {SDL_SCANCODE_CAPSLOCK, 0, OS_VK_CAPITAL},      {SDL_SCANCODE_RALT, 0, OS_VK_MENU},
        {SDL_SCANCODE_X, 0, OS_VK_X},                   {SDL_SCANCODE_0, 0, OS_VK_0},
        {SDL_SCANCODE_F24, 0, OS_VK_F24},               {SDL_SCANCODE_INTERNATIONAL4, 0, OS_VK_CONVERT},
        {SDL_SCANCODE_INTERNATIONAL5, 0, OS_VK_NONCONVERT}, {SDL_SCANCODE_INTERNATIONAL2, 0, OS_VK_KANA},
        {SDL_SCANCODE_INTERNATIONAL3, 0, OS_VK_OEM_5},  {SDL_SCANCODE_INTERNATIONAL1, 0, OS_VK_OEM_102},
        {SDL_SCANCODE_GRAVE, 0, OS_VK_OEM_3},
    };
    for (const key_case& c : cases) {
        // Adds the key's name to a failure; every row fails on the same source line, so the line
        // alone would not tell which row it was.
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(sdl_scancode_to_vk(c.scancode, c.mod), c.vk);
    }
    // The values just outside both ends of the scancode range, -1 and SDL_NUM_SCANCODES, must
    // return 0, so the lookup has to check its bounds before it indexes anything.
    EXPECT_EQ(sdl_scancode_to_vk(SDL_Scancode(-1), 0), 0u);
    EXPECT_EQ(sdl_scancode_to_vk(SDL_Scancode(SDL_NUM_SCANCODES), 0), 0u);
}

}  // namespace
