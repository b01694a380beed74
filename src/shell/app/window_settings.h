// The window settings start-up reads from the registry: where the window opens, whether it was in
// full screen (WinStat), the difficulty, the game speed, the development options and the editor.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os_window.h"

// Where a stored position puts a window of the client size, on a desktop whose screens span
// `desktop` and whose primary screen is screen_w x screen_h. A left edge more than four fifths of
// the client width left of the desktop, or less than a fifth of it from the right edge, gives the
// default position; the top is kept on the desktop and at least a third of the client height above
// its bottom. Computed in 64 bits: any stored numbers give a rectangle inside the int32 range.
struct window_placement {
    os_rect rect;
    bool default_position;
};
window_placement window_placement_compute(int32_t x, int32_t y, int32_t client_w, int32_t client_h, os_rect desktop,
                                          int32_t screen_w, int32_t screen_h);

// The left edge settings_load_registry gives for the default position.
constexpr int32_t window_default_x = INT32_MIN;

// Reads the window's settings: NANIDO (0..4), GameSpeed (0..3), the report and log flags,
// AutoOpenErrorLine, FastVoicePlay, WatchList, Editor ("none" in a development run reads as empty),
// TOPMOST, FullScFreq and FullScBits into the registry options; the stored position through
// window_placement_compute into *rect (left window_default_x for the default position). Returns the stored WinStat, 0
// when the position was refused, and writes WinStat back as "0" at once (flushed), so a crash never restarts in full
// screen.
int settings_load_registry(os_rect* rect, int32_t client_w, int32_t client_h);

// The Editor text: the command that opens the author's editor (empty: none).
const std::string& editor_command();
void editor_command_set(std::string_view command);
