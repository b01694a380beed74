// The scancode table: one entry per SDL scancode, filled at compile time.
#include "platform/sdl/sdl_keys.h"

#include <array>
#include <utility>

#include "platform/os_keys.h"

namespace {

// Turns the physical key SDL reports into a virtual-key code by table lookup. The table is built
// at compile time from runs of neighbouring scancodes and a list of single pairs. A lookup first
// checks the range, then, with Num Lock off, asks the keypad's navigation switch, and reads the
// table if that has no answer. Nothing here changes at run time, so results depend only on the
// scancode and the modifier bits passed in.
struct key_pair {
    SDL_Scancode scancode;
    // Narrowed to uint8_t on its way into the table, so a code must fit in 0 ... 255.
    uint32_t vk;
};

// Everything but the letters, digits and function keys, which follow in runs.
constexpr key_pair key_pairs[] = {
    {SDL_SCANCODE_RETURN, OS_VK_RETURN},
    {SDL_SCANCODE_ESCAPE, OS_VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, OS_VK_BACK},
    {SDL_SCANCODE_TAB, OS_VK_TAB},
    {SDL_SCANCODE_SPACE, OS_VK_SPACE},
    {SDL_SCANCODE_MINUS, OS_VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, OS_VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, OS_VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, OS_VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, OS_VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, OS_VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, OS_VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, OS_VK_OEM_7},
    {SDL_SCANCODE_GRAVE, OS_VK_OEM_3},
    {SDL_SCANCODE_COMMA, OS_VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, OS_VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, OS_VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, OS_VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, OS_VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, OS_VK_SCROLL},
    {SDL_SCANCODE_PAUSE, OS_VK_PAUSE},
    {SDL_SCANCODE_INSERT, OS_VK_INSERT},
    {SDL_SCANCODE_HOME, OS_VK_HOME},
    {SDL_SCANCODE_PAGEUP, OS_VK_PRIOR},
    {SDL_SCANCODE_DELETE, OS_VK_DELETE},
    {SDL_SCANCODE_END, OS_VK_END},
    {SDL_SCANCODE_PAGEDOWN, OS_VK_NEXT},
    {SDL_SCANCODE_RIGHT, OS_VK_RIGHT},
    {SDL_SCANCODE_LEFT, OS_VK_LEFT},
    {SDL_SCANCODE_DOWN, OS_VK_DOWN},
    {SDL_SCANCODE_UP, OS_VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, OS_VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, OS_VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, OS_VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, OS_VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, OS_VK_ADD},
    {SDL_SCANCODE_KP_ENTER, OS_VK_RETURN},
    {SDL_SCANCODE_KP_1, OS_VK_NUMPAD1},
    {SDL_SCANCODE_KP_2, OS_VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, OS_VK_NUMPAD3},
    {SDL_SCANCODE_KP_4, OS_VK_NUMPAD4},
    {SDL_SCANCODE_KP_5, OS_VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, OS_VK_NUMPAD6},
    {SDL_SCANCODE_KP_7, OS_VK_NUMPAD7},
    {SDL_SCANCODE_KP_8, OS_VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, OS_VK_NUMPAD9},
    {SDL_SCANCODE_KP_0, OS_VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, OS_VK_DECIMAL},
    {SDL_SCANCODE_KP_COMMA, OS_VK_SEPARATOR},
    {SDL_SCANCODE_NONUSBACKSLASH, OS_VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, OS_VK_APPS},
    {SDL_SCANCODE_HELP, OS_VK_HELP},
    {SDL_SCANCODE_SELECT, OS_VK_SELECT},
    {SDL_SCANCODE_CLEAR, OS_VK_CLEAR},
    {SDL_SCANCODE_INTERNATIONAL1, OS_VK_OEM_102},  // Ro
    {SDL_SCANCODE_INTERNATIONAL2, OS_VK_KANA},     // Katakana/Hiragana
    {SDL_SCANCODE_INTERNATIONAL3, OS_VK_OEM_5},    // Yen
    {SDL_SCANCODE_INTERNATIONAL4, OS_VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, OS_VK_NONCONVERT},
    {SDL_SCANCODE_LANG1, OS_VK_KANA},
    {SDL_SCANCODE_LANG2, OS_VK_KANJI},
    {SDL_SCANCODE_LCTRL, OS_VK_CONTROL},
    {SDL_SCANCODE_RCTRL, OS_VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, OS_VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, OS_VK_SHIFT},
    {SDL_SCANCODE_LALT, OS_VK_MENU},
    {SDL_SCANCODE_RALT, OS_VK_MENU},
    {SDL_SCANCODE_LGUI, OS_VK_LWIN},
    {SDL_SCANCODE_RGUI, OS_VK_RWIN},
};

// Slots that nothing below fills stay 0, which is also the answer for a key without a code. Since
// this is evaluated at compile time, an index outside the array would stop the build.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> key_table = [] {
    std::array<uint8_t, SDL_NUM_SCANCODES> t{};
    // Step 2 gives SDL_SCANCODE_C the code OS_VK_A + 2. The runs need consecutive values on both
    // sides; the assertion below covers the SDL side.
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = uint8_t(OS_VK_A + i);
    // The digit row runs 1 ... 9, 0.
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = uint8_t(OS_VK_1 + i);
    // Set apart because the run ends at 9: one more step would store OS_VK_1 + 9 here instead of
    // OS_VK_0.
    t[SDL_SCANCODE_0] = OS_VK_0;
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = uint8_t(OS_VK_F1 + i);
    // A run of its own, since SDL's F13 does not directly follow F12; other keys lie between them.
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = uint8_t(OS_VK_F13 + i);
    // Written last, so a pair would replace what a run had put in the same slot, and the later of
    // two pairs for one scancode would win. Several scancodes may share one code, as both Shift
    // keys do.
    for (const key_pair& p : key_pairs) t[p.scancode] = uint8_t(p.vk);
    return t;
}();

// Last minus first is one less than the number of keys: 26 letters give 25. A different distance
// would mean the loops above write into the wrong slots, so the build stops instead.
static_assert(SDL_SCANCODE_Z - SDL_SCANCODE_A == 25 && SDL_SCANCODE_9 - SDL_SCANCODE_1 == 8 &&
              SDL_SCANCODE_F12 - SDL_SCANCODE_F1 == 11 && SDL_SCANCODE_F24 - SDL_SCANCODE_F13 == 11);

// The keypad's second meaning, with Num Lock off.
uint32_t keypad_navigation(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_1: return OS_VK_END;
        case SDL_SCANCODE_KP_2: return OS_VK_DOWN;
        case SDL_SCANCODE_KP_3: return OS_VK_NEXT;
        case SDL_SCANCODE_KP_4: return OS_VK_LEFT;
        case SDL_SCANCODE_KP_5: return OS_VK_CLEAR;
        case SDL_SCANCODE_KP_6: return OS_VK_RIGHT;
        case SDL_SCANCODE_KP_7: return OS_VK_HOME;
        case SDL_SCANCODE_KP_8: return OS_VK_UP;
        case SDL_SCANCODE_KP_9: return OS_VK_PRIOR;
        case SDL_SCANCODE_KP_0: return OS_VK_INSERT;
        case SDL_SCANCODE_KP_PERIOD: return OS_VK_DELETE;
        // 0 means "no second meaning" and sends the caller on to the table. The keypad's operators
        // and Enter come this way, as do the keys outside the keypad.
        default: return 0;
    }
}

}  // namespace

uint32_t sdl_scancode_to_vk(SDL_Scancode scancode, uint16_t mod) {
    // Guards the array index below; the comparison is made as int so that a negative value is
    // caught too.
    if (int(scancode) < 0 || int(scancode) >= SDL_NUM_SCANCODES) return 0;
    // Only the Num Lock bit of mod is looked at; Shift does not switch the keypad's meaning. With
    // the bit clear KP_7 gives OS_VK_HOME, with it set OS_VK_NUMPAD7. KP_PLUS gives OS_VK_ADD
    // either way, since the switch returns 0 for it.
    if (!(mod & KMOD_NUM)) {
        if (uint32_t vk = keypad_navigation(scancode)) return vk;
    }
    return key_table[scancode];
}
