// Virtual-key codes: the numbers key messages carry in wparam and the engine's key tables are
// indexed by (0-255). Digits and letters are their ASCII capitals ('0'-'9', 'A'-'Z'); the mouse
// buttons have codes of their own so that one table covers keys and buttons.
//
// Key messages name a modifier by its general code (OS_VK_SHIFT, OS_VK_CONTROL, OS_VK_MENU for Alt);
// the left and right codes exist for reading the state of one side.
//
// Mouse messages carry the OS_MK flags below in the low 16 bits of wparam.
#pragma once
#include <cstdint>

enum : uint32_t {
    OS_VK_LBUTTON = 0x01,
    OS_VK_RBUTTON = 0x02,
    OS_VK_MBUTTON = 0x04,
    OS_VK_XBUTTON1 = 0x05,
    OS_VK_XBUTTON2 = 0x06,
    OS_VK_BACK = 0x08,
    OS_VK_TAB = 0x09,
    OS_VK_CLEAR = 0x0C,  // numeric keypad 5 with Num Lock off
    OS_VK_RETURN = 0x0D,
    OS_VK_SHIFT = 0x10,
    OS_VK_CONTROL = 0x11,
    OS_VK_MENU = 0x12,  // Alt
    OS_VK_PAUSE = 0x13,
    OS_VK_CAPITAL = 0x14,  // Caps Lock (on Japanese keyboards: Shift + Eisu)
    OS_VK_KANA = 0x15,
    OS_VK_JUNJA = 0x17,
    OS_VK_KANJI = 0x19,
    OS_VK_ESCAPE = 0x1B,
    OS_VK_CONVERT = 0x1C,     // Henkan
    OS_VK_NONCONVERT = 0x1D,  // Muhenkan
    OS_VK_SPACE = 0x20,
    OS_VK_PRIOR = 0x21,  // Page Up
    OS_VK_NEXT = 0x22,   // Page Down
    OS_VK_END = 0x23,
    OS_VK_HOME = 0x24,
    OS_VK_LEFT = 0x25,
    OS_VK_UP = 0x26,
    OS_VK_RIGHT = 0x27,
    OS_VK_DOWN = 0x28,
    OS_VK_SELECT = 0x29,
    OS_VK_SNAPSHOT = 0x2C,  // Print Screen
    OS_VK_INSERT = 0x2D,
    OS_VK_DELETE = 0x2E,
    OS_VK_HELP = 0x2F,

    OS_VK_0 = 0x30,
    OS_VK_1,
    OS_VK_2,
    OS_VK_3,
    OS_VK_4,
    OS_VK_5,
    OS_VK_6,
    OS_VK_7,
    OS_VK_8,
    OS_VK_9,

    OS_VK_A = 0x41,
    OS_VK_B,
    OS_VK_C,
    OS_VK_D,
    OS_VK_E,
    OS_VK_F,
    OS_VK_G,
    OS_VK_H,
    OS_VK_I,
    OS_VK_J,
    OS_VK_K,
    OS_VK_L,
    OS_VK_M,
    OS_VK_N,
    OS_VK_O,
    OS_VK_P,
    OS_VK_Q,
    OS_VK_R,
    OS_VK_S,
    OS_VK_T,
    OS_VK_U,
    OS_VK_V,
    OS_VK_W,
    OS_VK_X,
    OS_VK_Y,
    OS_VK_Z,

    OS_VK_LWIN = 0x5B,
    OS_VK_RWIN = 0x5C,
    OS_VK_APPS = 0x5D,  // the context-menu key

    OS_VK_NUMPAD0 = 0x60,
    OS_VK_NUMPAD1,
    OS_VK_NUMPAD2,
    OS_VK_NUMPAD3,
    OS_VK_NUMPAD4,
    OS_VK_NUMPAD5,
    OS_VK_NUMPAD6,
    OS_VK_NUMPAD7,
    OS_VK_NUMPAD8,
    OS_VK_NUMPAD9,
    OS_VK_MULTIPLY = 0x6A,
    OS_VK_ADD = 0x6B,
    OS_VK_SEPARATOR = 0x6C,
    OS_VK_SUBTRACT = 0x6D,
    OS_VK_DECIMAL = 0x6E,
    OS_VK_DIVIDE = 0x6F,

    OS_VK_F1 = 0x70,
    OS_VK_F2,
    OS_VK_F3,
    OS_VK_F4,
    OS_VK_F5,
    OS_VK_F6,
    OS_VK_F7,
    OS_VK_F8,
    OS_VK_F9,
    OS_VK_F10,
    OS_VK_F11,
    OS_VK_F12,
    OS_VK_F13,
    OS_VK_F14,
    OS_VK_F15,
    OS_VK_F16,
    OS_VK_F17,
    OS_VK_F18,
    OS_VK_F19,
    OS_VK_F20,
    OS_VK_F21,
    OS_VK_F22,
    OS_VK_F23,
    OS_VK_F24,

    OS_VK_NUMLOCK = 0x90,
    OS_VK_SCROLL = 0x91,  // Scroll Lock

    OS_VK_LSHIFT = 0xA0,
    OS_VK_RSHIFT = 0xA1,
    OS_VK_LCONTROL = 0xA2,
    OS_VK_RCONTROL = 0xA3,
    OS_VK_LMENU = 0xA4,
    OS_VK_RMENU = 0xA5,

    // Punctuation keys, named by where they sit on a US keyboard.
    OS_VK_OEM_1 = 0xBA,       // ;:
    OS_VK_OEM_PLUS = 0xBB,    // =+
    OS_VK_OEM_COMMA = 0xBC,   // ,<
    OS_VK_OEM_MINUS = 0xBD,   // -_
    OS_VK_OEM_PERIOD = 0xBE,  // .>
    OS_VK_OEM_2 = 0xBF,       // /?
    OS_VK_OEM_3 = 0xC0,       // `~ (Hankaku/Zenkaku on a Japanese keyboard)
    OS_VK_OEM_4 = 0xDB,       // [{
    OS_VK_OEM_5 = 0xDC,       // \| (the Yen key on a Japanese keyboard)
    OS_VK_OEM_6 = 0xDD,       // ]}
    OS_VK_OEM_7 = 0xDE,       // '"
    OS_VK_OEM_102 = 0xE2,     // the extra key of ISO keyboards; the Ro key (\_) on a Japanese keyboard
};

// The flags of mouse messages' wparam: the buttons held and the modifiers down when the message was
// made. A button-down message includes its own button; a button-up message no longer does.
enum : uint32_t {
    OS_MK_LBUTTON = 0x01,
    OS_MK_RBUTTON = 0x02,
    OS_MK_SHIFT = 0x04,
    OS_MK_CONTROL = 0x08,
    OS_MK_MBUTTON = 0x10,
};

// The CHAR message that follows the key-down of Enter, Backspace, Tab and Esc (unless Ctrl or Alt is
// held); 0 for every other key, whose characters come from text input.
constexpr uint32_t os_vk_control_char(uint32_t vk) {
    switch (vk) {
        case OS_VK_RETURN: return 0x0D;
        case OS_VK_BACK: return 0x08;
        case OS_VK_TAB: return 0x09;
        case OS_VK_ESCAPE: return 0x1B;
        default: return 0;
    }
}

static_assert(OS_VK_9 == 0x39 && OS_VK_Z == 0x5A && OS_VK_NUMPAD9 == 0x69 && OS_VK_F12 == 0x7B && OS_VK_F24 == 0x87);
