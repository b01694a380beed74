/*
 * Turns stored registry values into the settings a run starts with. settings_load_registry limits
 * the values that have a range, hands them on, and passes the stored position through
 * window_placement_compute, which works from its arguments alone and needs no screen. The editor
 * command is kept here and changes only through that load or editor_command_set.
 */
#include "shell/app/window_settings.h"

#include <algorithm>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "platform/os_system.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t watch_list_max = 259;

std::string editor;

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

const std::string& editor_command() { return editor; }
void editor_command_set(std::string_view command) { editor = std::string(command); }

window_placement window_placement_compute(int32_t x, int32_t y, int32_t client_w, int32_t client_h, os_rect desktop,
                                          int32_t screen_w, int32_t screen_h) {
    // The larger of desktop span and primary screen counts, so a desktop reported as empty still
    // has room: 0..0 with a 1920 wide screen gives right = 1920.
    int64_t right = int64_t(desktop.left) + std::max<int64_t>(screen_w, int64_t(desktop.right) - desktop.left);
    int64_t bottom = int64_t(desktop.top) + std::max<int64_t>(screen_h, int64_t(desktop.bottom) - desktop.top);
    window_placement p{};
    // On a desktop of 0..1920 with an 800 wide client, x from -640 to 1760 is accepted; -641 or
    // 1761 gives the default position.
    p.default_position = x < int64_t(desktop.left) - (4 * int64_t(client_w)) / 5 || x > right - client_w / 5;
    int64_t top = std::max<int64_t>(y, desktop.top);
    // Applied after the limit at the desktop's top, so it wins if the two conflict. On a desktop
    // of 0..1080 with a 600 high client, y = 1000 becomes 880.
    if (top >= bottom - client_h / 3) top = bottom - client_h / 3;
    // Kept inside the int32 range with its size.
    int64_t left = p.default_position ? 0 : x;
    left = std::clamp<int64_t>(left, INT32_MIN, int64_t(INT32_MAX) - client_w);
    top = std::clamp<int64_t>(top, INT32_MIN, int64_t(INT32_MAX) - client_h);
    p.rect = {clamp32(left), clamp32(top), clamp32(left + client_w), clamp32(top + client_h)};
    return p;
}

int settings_load_registry(os_rect* rect, int32_t client_w, int32_t client_h) {
    int screen_w = 0, screen_h = 0;
    os_screen_size(&screen_w, &screen_h);
    os_rect desktop = os_virtual_screen();

    nanido_set(std::clamp(reg_value_int(reg_value::NANIDO), 0, 4));
    game_speed_set(std::clamp(reg_value_int(reg_value::GameSpeed), 0, 3));
    reg_options.reprot_no_voice = reg_value_int(reg_value::ReprotNoVoice);
    reg_options.reprot_no_pic = reg_value_int(reg_value::ReprotNoPic);
    reg_options.log_no_voice = reg_value_int(reg_value::LogNoVoice);
    reg_options.log_no_pic = reg_value_int(reg_value::LogNoPic);
    reg_options.auto_open_error_line = reg_value_int(reg_value::AutoOpenErrorLine);
    reg_options.fast_voice_play = reg_value_int(reg_value::FastVoicePlay);
    reg_options.watch_list = std::string(sjis_cut(reg_value_text(reg_value::WatchList), watch_list_max));
    editor = reg_value_text(reg_value::Editor);
    if (run_mode == 0 && editor == "none") editor.clear();

    topmost_set(reg_value_int(reg_value::TOPMOST));
    set_full_screen_freq(reg_value_int(reg_value::FullScFreq));
    set_full_screen_bits(reg_value_int(reg_value::FullScBits));
    int state = reg_value_int(reg_value::WinStat);
    // Must follow the read into state, or the stored full-screen state would be lost to the
    // caller.
    reg_value_set_flush(reg_value::WinStat, 0);

    window_placement p = window_placement_compute(reg_value_int(reg_value::WinPosX), reg_value_int(reg_value::WinPosY),
                                                  client_w, client_h, desktop, screen_w, screen_h);
    *rect = p.rect;
    // Only the left edge becomes the marker; right stays at client_w, so a caller must test left
    // before taking the rectangle's width.
    if (p.default_position) rect->left = window_default_x;
    return p.default_position ? 0 : state;
}
