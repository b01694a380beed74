// The window's start-up settings from the registry and the place it opens at.
#include "shell/window/window_settings.h"

#include <algorithm>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "platform/os_files.h"
#include "platform/os_present.h"
#include "platform/os_system.h"
#include "platform/sjis.h"

std::string editor_command;

namespace {

constexpr std::size_t option_text_max = 259;

// The known editors, in the order they are tried; the last whose program exists wins.
struct editor_candidate {
    const char* program;
    const char* command;  // the program, the line option and the quoted file
};
constexpr editor_candidate editor_candidates[] = {
    {"C:\\Program Files\\WZ Editor\\wzeditor.exe", "C:\\Program Files\\WZ Editor\\wzeditor.exe /J%line% \"%fn%\""},
    {"C:\\Program Files (x86)\\WZ Editor\\wzeditor.exe",
     "C:\\Program Files (x86)\\WZ Editor\\wzeditor.exe /J%line% \"%fn%\""},
    {"C:\\Program Files\\Hidemaru\\Hidemaru.exe", "C:\\Program Files\\Hidemaru\\Hidemaru.exe /j%line% \"%fn%\""},
    {"C:\\Program Files (x86)\\Hidemaru\\Hidemaru.exe",
     "C:\\Program Files (x86)\\Hidemaru\\Hidemaru.exe /j%line% \"%fn%\""},
    {"C:\\Program Files\\sakura\\sakura.exe", "C:\\Program Files\\sakura\\sakura.exe -Y=%line% \"%fn%\""},
    {"C:\\Program Files (x86)\\sakura\\sakura.exe", "C:\\Program Files (x86)\\sakura\\sakura.exe -Y=%line% \"%fn%\""},
    {"C:\\Program Files\\terapad\\terapad.exe", "C:\\Program Files\\terapad\\terapad.exe /jl=%line% \"%fn%\""},
    {"C:\\Program Files (x86)\\terapad\\terapad.exe",
     "C:\\Program Files (x86)\\terapad\\terapad.exe /jl=%line% \"%fn%\""},
    {"C:\\util\\sakura\\sakura.exe", "C:\\util\\sakura\\sakura.exe -Y=%line% \"%fn%\""},
};

std::string option_text(reg_value value) { return std::string(sjis_cut(reg_value_text(value), option_text_max)); }

void load_options() {
    // Out-of-range values are pulled to the nearest limit: a stored 7 becomes 4 and -1 becomes 0.
    reg_options.nanido = std::clamp(reg_value_int(reg_value::NANIDO), 0, 4);
    reg_options.game_speed = std::clamp(reg_value_int(reg_value::GameSpeed), 0, 3);
    reg_options.reprot_no_voice = reg_value_int(reg_value::ReprotNoVoice);
    reg_options.reprot_no_pic = reg_value_int(reg_value::ReprotNoPic);
    reg_options.log_no_voice = reg_value_int(reg_value::LogNoVoice);
    reg_options.log_no_pic = reg_value_int(reg_value::LogNoPic);
    reg_options.auto_open_error_line = reg_value_int(reg_value::AutoOpenErrorLine);
    reg_options.fast_voice_play = reg_value_int(reg_value::FastVoicePlay);
    reg_options.watch_list = option_text(reg_value::WatchList);
    editor_command = option_text(reg_value::Editor);
    // The search runs only in run mode 0 and only when the setting is "none" in any letter case.
    // The command is emptied first, so when no known editor is found it ends up empty and not
    // "none".
    if (run_mode == 0 && sjis_iequal(editor_command, "none")) {
        editor_command.clear();
        // There is no early exit: each program found overwrites the command. With Hidemaru and
        // sakura both under Program Files, sakura's command is the one left.
        for (const editor_candidate& c : editor_candidates) editor_candidate_check(&editor_command, c.program, c.command);
    }
    reg_options.topmost = reg_value_int(reg_value::TOPMOST);
    reg_options.full_screen_freq = reg_value_int(reg_value::FullScFreq);
    reg_options.full_screen_bits = reg_value_int(reg_value::FullScBits);
}

}  // namespace

window_screen window_screen_now() {
    int w = 0, h = 0;
    os_screen_size(&w, &h);
    os_rect desktop = os_virtual_screen();
    return {w, h, desktop.left, desktop.top, desktop.right - desktop.left, desktop.bottom - desktop.top};
}

int32_t settings_load_registry(window_start_place* place, uint32_t style, int32_t client_width,
                               int32_t client_height, const window_screen& screen) {
    // The edges are summed in 64 bits so extreme screen values cannot overflow. A desktop starting
    // at -1920 and 3840 wide beside a 1920 wide primary screen gives a right edge of 1920.
    int64_t right_edge = int64_t(screen.virtual_left) + std::max(screen.width, screen.virtual_width);
    int64_t bottom_edge = int64_t(screen.virtual_top) + std::max(screen.height, screen.virtual_height);
    load_options();
    int32_t state = reg_value_int(reg_value::WinStat);
    // Zeroed right after it is read, so a run that ends without storing its window state makes the
    // next one start with 0.
    reg_value_set_flush(reg_value::WinStat, 0);

    // The frame and one menu line lie around the client area.
    int64_t x = reg_value_int(reg_value::WinPosX), y = reg_value_int(reg_value::WinPosY);
    os_frame_metrics m = os_window_frame_metrics();
    int64_t side = (style & OS_WINDOW_RESIZABLE) ? m.size_frame : m.border;
    place->width = int32_t(std::clamp<int64_t>(int64_t(client_width) + 2 * side, 0, INT32_MAX));
    // A 1280 by 720 client with a side of 8, a caption of 23 and a menu of 20 gives 1296 by 779:
    // two sides each way, caption and menu in the height only.
    place->height = int32_t(std::clamp<int64_t>(int64_t(client_height) + 2 * side + m.caption + m.menu, 0, INT32_MAX));
    place->x = int32_t(x);
    place->default_position = false;
    // About a fifth of the client width must stay on the desktop. For a 1280 wide client on a
    // desktop from 0 to 1920, x is accepted from -1024 to 1664. Beyond that the saved state is
    // dropped along with the position.
    if (x < int64_t(screen.virtual_left) - (4 * int64_t(client_width)) / 5 || x > right_edge - client_width / 5) {
        place->default_position = true;
        state = 0;
    }
    int64_t top = std::max<int64_t>(y, screen.virtual_top);
    // A third of the client height is kept above the bottom edge: with 720 on a 1080 high screen
    // the top goes no lower than 840. Unlike a bad x, a bad y is only moved; it changes neither
    // the state nor default_position.
    int64_t lowest = bottom_edge - client_height / 3;
    if (top >= lowest) top = lowest;
    place->y = int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
    return state;
}

void editor_candidate_check(std::string* editor, const char* program, const char* command_template) {
    // Opening serves only as the test that the program exists. A miss leaves the command
    // untouched, so an earlier candidate's hit survives the rest of the loop.
    if (os_file_open(program, "rb")) *editor = command_template;
}
