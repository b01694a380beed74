// The settings dialogs of the menu and the scripts, each modal over the main window after the
// before-dialog callback: a right click acts as Cancel, and Cancel changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_dialogs.h"
#include "platform/os_present.h"

void speedconfig_dialog();    // SPEEDCONFIG
void volumeconfig_dialog();   // VOLUMECONFIG
void selfont_dialog();        // SELFONT
void extrasetup_dialog();     // EXTRASETUP
void voice_setup_dialog();    // VOICE_SETUP
void screen_option_dialog();  // SCREENOPTION
void config_dialog();         // CONFIG_ALL with its four pages

// The speed page shows a value scaled so that the settings default stands at 1000, and stores a
// position scaled back; a default of 0 shows and stores values as they are.
int32_t speed_to_position(int32_t value, int32_t settings_default);
int32_t speed_from_position(int32_t position, int32_t settings_default);

// The font list's filter: a family with the Japanese character set, not vertical ("@"), not
// "メイリオ", not a raster font, not added already, and, unless it is the always-listed face, of
// fixed pitch while the proportional flag is 0.
struct font_family_info {
    std::string name;  // Shift-JIS
    bool shift_jis;
    bool raster;
    bool fixed_pitch;
};
bool font_enum_filter(const font_family_info& family, int32_t proportional, std::string_view always_listed,
                      const std::vector<std::string>& added);
// The combo's entries: the added names, then every installed family the filter accepts.
std::vector<std::string> font_list_entries(int32_t proportional);

// The full-screen mode list of the screen options (inputs passed in, so every case is testable).
struct screen_mode_entry {
    std::string text;  // Shift-JIS
    int32_t frequency, bits, wide, width, height;
    bool operator==(const screen_mode_entry&) const = default;
};
struct screen_mode_inputs {
    bool use_direct3d = false;
    bool detect_wide_monitor = true;
    int32_t aspect = 0;  // the screen's aspect class 0, 1 (16:10) or 2 (16:9)
    int32_t client_width = 640, client_height = 480;
    int32_t screen_width = 1920, screen_height = 1080;
    bool wide_mode = false;  // the registry's WideMode: three quarters of the client height suffice
    int32_t shrink_mode = 0;
    std::vector<os_display_mode> modes;
    // The stored choice: FullScFreq, FullScBits, FullScWide5, RegWidth3, RegHeight3.
    int32_t frequency = 0, bits = 0, wide = 0, width = 0, height = 0;
};
struct screen_mode_list {
    std::vector<screen_mode_entry> entries;
    int32_t selected = 0;
};
screen_mode_list screen_mode_entries(const screen_mode_inputs& in);
