// The registry layer over the key/value store, the options kept in memory and the values derived from
// registry values.
#include "core/config/registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/config/settings_file.h"
#include "platform/os_files.h"
#include "platform/os_store.h"
#include "platform/os_system.h"
#include "platform/sjis.h"

namespace {

constexpr char default_global[] = "BRIVEL_SYSTEM";
constexpr char default_local[] = "BRIVEL_RUNTIME";
constexpr char machine_prefix[] = "HKEY_LOCAL_MACHINE\\";
// With the terminating NUL this makes the size of 512 that the full-length reads pass.
constexpr std::size_t value_max = 511;  // longer values read as missing
constexpr std::size_t watch_list_max = 259;
constexpr char mpeg_video[] = "MPEGVideo";

// Whether the text names exactly one key below "Software" (or one below "Software\G").
bool names_one_key(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The search goes by characters because 0x5C, the backslash, can also be the trail byte of a
    // Shift-JIS character.
    return sjis_find_char(name, '\\') == std::string_view::npos && sjis_find_char(name, '/') == std::string_view::npos;
}

// A path without the prefix lies in the user's tree.
std::string store_path(reg_root root, std::string_view subkey) {
    std::string path = root == reg_root::machine ? machine_prefix : "";
    return path + std::string(subkey);
}

// A C text ends at its first NUL.
std::string_view c_text(std::string_view s) { return s.substr(0, s.find('\0')); }

// size counts a terminating NUL as a C buffer would, so at most size - 1 bytes come back, and the
// default text is cut in the same way.
std::string read_in(const std::string& path, std::string_view name, std::string_view default_text,
                    std::size_t size) {
    if (size == 0) return {};
    std::optional<std::string> value;
    if (!path.empty()) value = os_store_read(path, c_text(name));
    // A stored empty text counts as a value and is returned; a missing or over-long one gives the
    // default, not a shortened text.
    std::string_view text = value && value->size() <= value_max ? std::string_view(*value) : default_text;
    return std::string(sjis_cut(text, size - 1));
}

// False without touching the store when the path is empty. Name and text both end at their first
// NUL.
bool write_in(const std::string& path, std::string_view name, std::string_view text, bool flush) {
    if (path.empty()) return false;
    return os_store_write(path, c_text(name), c_text(text), flush);
}

// The longest int, "-2147483648", needs 12 bytes with its NUL.
std::string decimal_text(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

// The program's key for the settings' pair.
std::string program_key() { return reg_key_path(reg_global_name(), reg_local_name()); }

// reg_value_name indexes this by the enumerator's number, so the enum has to keep the order of the
// value list and start at 0.
constexpr std::string_view value_names[] = {
#define BRIVEL_REG_NAME(name, ...) #name,
    BRIVEL_REG_VALUES(BRIVEL_REG_NAME, BRIVEL_REG_NAME)
#undef BRIVEL_REG_NAME
};

// The value list is expanded with one macro for int entries and one for text entries. Here an int
// entry returns its default expression, evaluated at each call, and a text entry returns 0.
int int_default(reg_value value) {
    switch (value) {
#define BRIVEL_REG_INT_DEFAULT(name, expression) \
    case reg_value::name: return expression;
#define BRIVEL_REG_TEXT_NONE(name, expression) \
    case reg_value::name: return 0;
        BRIVEL_REG_VALUES(BRIVEL_REG_INT_DEFAULT, BRIVEL_REG_TEXT_NONE)
#undef BRIVEL_REG_INT_DEFAULT
#undef BRIVEL_REG_TEXT_NONE
    }
    return 0;
}

// The counterpart of int_default: an int entry gives its default in decimal, so reading it as text
// or as a number starts from the same value.
std::string text_default(reg_value value) {
    switch (value) {
#define BRIVEL_REG_INT_NONE(name, expression) \
    case reg_value::name: return decimal_text(expression);
#define BRIVEL_REG_TEXT_DEFAULT(name, expression) \
    case reg_value::name: return expression;
        BRIVEL_REG_VALUES(BRIVEL_REG_INT_NONE, BRIVEL_REG_TEXT_DEFAULT)
#undef BRIVEL_REG_INT_NONE
#undef BRIVEL_REG_TEXT_DEFAULT
    }
    return {};
}

// Cached derived values.
int movie_method = -1;
// -1 until detect_wide_monitor has measured the screen; the width and height are filled in the
// same step.
int monitor_class = -1;
int screen_width = 0, screen_height = 0;
std::string dropped_folder;
std::string pending_script_name;

// Fallbacks for a movie start that brought an earlier run down: [stored][MOVIEMETHOD != 0]; 3 stands
// for a value never stored.
constexpr int movie_fallback[4][2] = {{0, 0}, {0, 2}, {1, 0}, {2, 1}};

// Used both as value names in the system's key and as the names under which the program's own key
// keeps the replaced texts.
const char* const mci_names[] = {"mpg", "mpeg"};

}  // namespace

// The option getters read this copy and not the store, so a value written straight to the store
// does not show in them.
registry_options reg_options;

const char mci_extensions_key[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";

// Both names have to pass, or the path is empty. Reads then give the default, and writes and tree
// deletions do nothing.
std::string reg_key_path(std::string_view global, std::string_view local) {
    if (!names_one_key(global) || !names_one_key(local)) return {};
    return "Software\\" + std::string(global) + "\\" + std::string(local);
}

// The two names stand or fall together: if either setting is not a single key name, both functions
// give their default, so a configured name is not paired with a default one.
std::string reg_global_name() {
    const std::string& g = env_reg_global();
    return names_one_key(g) && names_one_key(env_reg_local()) ? g : default_global;
}

std::string reg_local_name() {
    const std::string& l = env_reg_local();
    return names_one_key(env_reg_global()) && names_one_key(l) ? l : default_local;
}

std::string reg_read_string(std::string_view global, std::string_view local, std::string_view name,
                            std::string_view default_text, std::size_t size) {
    return read_in(reg_key_path(global, local), name, default_text, size);
}

// The default is turned into text and parsed back, so a missing value takes the same path as a
// stored one.
int reg_read_int(std::string_view global, std::string_view local, std::string_view name, int default_value) {
    return env_decimal(reg_read_string(global, local, name, decimal_text(default_value), value_max + 1));
}

// The result of the write is dropped; a caller that has to know about a failure uses
// reg_write_key_string.
void reg_write_text(std::string_view global, std::string_view local, std::string_view name, std::string_view text) {
    write_in(reg_key_path(global, local), name, text, false);
}

void reg_write_string_flush(std::string_view global, std::string_view local, std::string_view name,
                            std::string_view text) {
    write_in(reg_key_path(global, local), name, text, true);
}

void reg_write_int(std::string_view global, std::string_view local, std::string_view name, int value) {
    reg_write_text(global, local, name, decimal_text(value));
}

std::string reg_read_key_string(reg_root root, std::string_view subkey, std::string_view name,
                                std::string_view default_text, std::size_t size) {
    return read_in(store_path(root, subkey), name, default_text, size);
}

// 0 when written, -1 when the write fails. An empty subkey fails for the user's tree only, since
// the machine prefix keeps the other path from being empty.
int reg_write_key_string(reg_root root, std::string_view subkey, std::string_view name, std::string_view text,
                         bool flush) {
    return write_in(store_path(root, subkey), name, text, flush) ? 0 : -1;
}

void reg_delete_user_tree(std::string_view global, std::string_view local) {
    std::string path = reg_key_path(global, local);
    if (!path.empty()) os_store_delete_key(path);
}

void reg_delete_machine_tree(std::string_view global, std::string_view local) {
    std::string path = reg_key_path(global, local);
    // The test has to be made before the prefix is added: store_path would turn an empty path into
    // the bare machine root, and that would go to the deletion.
    if (!path.empty()) os_store_delete_key(store_path(reg_root::machine, path));
}

// The user's tree also holds the texts mci_extensions_swap keeps, so a swap has to be undone
// before this runs or they are lost.
void reg_delete_at_exit() {
    if (env_deleteregistoryatexist() == 0) return;
    reg_delete_user_tree(reg_global_name(), reg_local_name());
    reg_delete_machine_tree(reg_global_name(), reg_local_name());
}

std::string_view reg_value_name(reg_value value) { return value_names[int(value)]; }

int reg_value_int(reg_value value) {
    return reg_read_int(reg_global_name(), reg_local_name(), reg_value_name(value), int_default(value));
}

std::string reg_value_text(reg_value value) {
    return read_in(program_key(), reg_value_name(value), text_default(value), value_max + 1);
}

void reg_value_set(reg_value value, int number) { write_in(program_key(), reg_value_name(value), decimal_text(number), false); }

void reg_value_set(reg_value value, std::string_view text) {
    write_in(program_key(), reg_value_name(value), text, false);
}

void reg_value_set_flush(reg_value value, int number) {
    write_in(program_key(), reg_value_name(value), decimal_text(number), true);
}

std::string capture_folder_default() { return os_current_folder() + "\\savedata"; }

// Sets the copy in memory and writes the store in the same call, so the two do not drift apart.
// The log, picture and error-line setters that follow work alike.
void set_reprot_no_voice(int on) {
    reg_options.reprot_no_voice = on;
    reg_value_set(reg_value::ReprotNoVoice, on);
}
int get_reprot_no_voice() { return reg_options.reprot_no_voice; }

void set_reprot_no_pic(int on) {
    reg_options.reprot_no_pic = on;
    reg_value_set(reg_value::ReprotNoPic, on);
}
int get_reprot_no_pic() { return reg_options.reprot_no_pic; }

void set_log_no_voice(int on) {
    reg_options.log_no_voice = on;
    reg_value_set(reg_value::LogNoVoice, on);
}
int get_log_no_voice() { return reg_options.log_no_voice; }

void set_log_no_pic(int on) {
    reg_options.log_no_pic = on;
    reg_value_set(reg_value::LogNoPic, on);
}
int get_log_no_pic() { return reg_options.log_no_pic; }

void set_auto_open_error_line(int on) {
    reg_options.auto_open_error_line = on;
    reg_value_set(reg_value::AutoOpenErrorLine, on);
}
int get_auto_open_error_line() { return reg_options.auto_open_error_line; }

// In run mode 1 neither memory nor store changes and fast_voice_play_enabled gives 0, so the
// stored choice stays as it was.
void set_fast_voice_play(int on) {
    if (run_mode == 1) return;
    reg_options.fast_voice_play = on;
    reg_value_set(reg_value::FastVoicePlay, on);
}
int fast_voice_play_enabled() { return run_mode == 1 ? 0 : reg_options.fast_voice_play; }

// The text is cut before it is kept, so memory and store hold the same one.
void watch_list_set(std::string_view text) {
    reg_options.watch_list = std::string(sjis_cut(c_text(text), watch_list_max));
    reg_value_set(reg_value::WatchList, reg_options.watch_list);
}

void joystick_use_set(int mode) {
    constexpr uint32_t menu_joystick = 40039;
    // Out-of-range modes move to the nearest end: 5 becomes 2 and -3 becomes 0. The menu item is
    // checked for both 1 and 2.
    reg_options.joystick_mode = std::clamp(mode, 0, 2);
    os_menu_check(main_menu(), menu_joystick, reg_options.joystick_mode != 0);
    reg_value_set(reg_value::JoyUse, reg_options.joystick_mode);
}

// -1 takes the value from the store. It is written back all the same, so a missing value is then
// stored with its default.
void full_screen_fit_set(int fit) {
    if (fit == -1) fit = reg_value_int(reg_value::FullScreenFit);
    reg_options.full_screen_fit = fit;
    reg_value_set(reg_value::FullScreenFit, fit);
}

// Gives the state before the call; -1 only asks. From 0, topmost_set(1) returns 0 and a following
// topmost_set(-1) returns 1. The store is not written.
int topmost_set(int on) {
    int previous = reg_options.topmost;
    if (on != -1) reg_options.topmost = on;
    return previous;
}
int get_topmost() { return reg_options.topmost; }

// These values and the levels and speeds below live in memory only, and their setters check no
// range.
void set_full_screen_bits(int bits) { reg_options.full_screen_bits = bits; }
int get_full_screen_bits() { return reg_options.full_screen_bits; }
void set_full_screen_freq(int freq) { reg_options.full_screen_freq = freq; }
int get_full_screen_freq() { return reg_options.full_screen_freq; }

void nanido_set(int level) { reg_options.nanido = level; }
int nanido_value() { return reg_options.nanido; }
void game_speed_set(int speed) { reg_options.game_speed = speed; }
int game_speed_value() { return reg_options.game_speed; }

void dropped_script_folder_set(std::string_view path) {
    std::size_t back = sjis_find_last_char(path, '\\');
    std::size_t slash = sjis_find_last_char(path, '/');
    // npos is the largest size, so a plain maximum would choose a separator that is missing. With
    // both present the later one wins: "C:\a/b.txt" has them at 2 and 4 and gives "C:\a". With
    // neither, the folder is empty.
    std::size_t cut = back == std::string_view::npos ? slash
                      : slash == std::string_view::npos ? back
                                                        : std::max(back, slash);
    dropped_folder = cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}
const std::string& dropped_script_folder() { return dropped_folder; }

void set_pending_script(std::string_view name) { pending_script_name = std::string(c_text(name)); }
const std::string& pending_script() { return pending_script_name; }

// Settled once and then cached, so a later change in the store goes unseen unless it comes through
// set_movie_play_method.
int movie_play_method() {
    if (movie_method != -1) return movie_method;
    const bool dshow_default = env_moviemethod() != 0;
    if (reg_value_int(reg_value::AbnormalMovieTerminateFlg) != 0) {
        // Read with 3 as the default instead of through reg_value_int, whose own default would
        // hide that nothing was stored.
        int stored = reg_read_int(reg_global_name(), reg_local_name(), "MoviePlayMethod", 3);
        // A stored value outside 0..3 is no method at all and is treated as never stored.
        if (stored < 0 || stored > 3) stored = 3;
        // Repeated failures walk through the methods: from never stored, 1, 2, 0 when MOVIEMETHOD
        // is nonzero and 2, 1, 0 when it is zero. Method 0 falls back to itself.
        reg_value_set(reg_value::MoviePlayMethod, movie_fallback[stored][dshow_default ? 1 : 0]);
        // Cleared once the new method is written, so one failed start moves the method by one
        // step.
        reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 0);
    }
    movie_method = reg_value_int(reg_value::MoviePlayMethod);
    return movie_method;
}

// The cache is set too, or movie_play_method would go on giving the old method.
void set_movie_play_method(int method) {
    movie_method = method;
    reg_value_set(reg_value::MoviePlayMethod, method);
}

// Only positive widths are clamped: 320 becomes 640, while 0 and negative values are returned as
// stored. The height follows the same rule from 480 up.
int reg_full_screen_width() {
    int w = reg_value_int(reg_value::RegWidth3);
    return w > 0 ? std::clamp(w, 640, 2560) : w;
}

int reg_full_screen_height() {
    int h = reg_value_int(reg_value::RegHeight3);
    return h > 0 ? std::clamp(h, 480, 2560) : h;
}

int detect_wide_monitor() {
    if (monitor_class != -1) return monitor_class;
    os_screen_size(&screen_width, &screen_height);
    // A screen of no height has no aspect ratio: it counts as 4:3.
    int64_t r = screen_height > 0 ? int64_t(screen_width) * 100 / screen_height : 0;
    // The ratio is in hundredths, rounded down: 1280x1024 gives 125 and class 0, 1280x800 gives
    // 160 and class 1, 1920x1080 gives 177 and class 2. The 64-bit product cannot overflow.
    monitor_class = r < 136 ? 0 : r < 175 ? 1 : 2;
    return monitor_class;
}

// Both sizes are 0 until detect_wide_monitor has run, and are not measured again after that.
int primary_screen_width() { return screen_width; }
int primary_screen_height() { return screen_height; }

int window_shrink_mode() {
    if (env_client_width() < 1280) return 0;
    // Called for its side effect: it fills screen_width, which the tests below need.
    detect_wide_monitor();
    int mode = reg_value_int(reg_value::RegSyukusyou);
    // The screen sets a lower bound and a higher stored mode stays: a width of 1152 gives at least
    // 1, a width of 1000 at least 2.
    if (screen_width < 1280) mode = std::max(mode, 1);
    if (screen_width < 1024) mode = std::max(mode, 2);
    return mode;
}

// On a class 0 screen the stored choice is not even read.
int reg_full_screen_wide() {
    if (detect_wide_monitor() == 0) return 0;
    return reg_value_int(reg_value::FullScWide5);
}

void mci_extensions_swap() {
    // An earlier swap may still be in force. Without this step the replacement would be read as
    // the system's value and written over the kept original.
    mci_extensions_restore();
    for (const char* name : mci_names) {
        std::string system_value = reg_read_key_string(reg_root::machine, mci_extensions_key, name, "", value_max + 1);
        // The system's text is kept before it is overwritten, so a stop between the two writes
        // loses nothing.
        reg_write_text(reg_global_name(), reg_local_name(), name, system_value);
        reg_write_key_string(reg_root::machine, mci_extensions_key, name, mpeg_video, false);
    }
}

void mci_extensions_restore() {
    for (const char* name : mci_names) {
        std::string kept = reg_read_string(reg_global_name(), reg_local_name(), name, "", value_max + 1);
        // An empty text means that nothing is kept, and the system's value is left alone.
        if (!kept.empty()) reg_write_key_string(reg_root::machine, mci_extensions_key, name, kept, false);
    }
    // Emptied once the texts are back, so a second call changes nothing in the system's key.
    for (const char* name : mci_names) reg_write_text(reg_global_name(), reg_local_name(), name, "");
}

// Resets memory only; the store keeps its values. The movie method and the screen size are worked
// out afresh at their next use.
void registry_clear() {
    reg_options = registry_options{};
    movie_method = -1;
    monitor_class = -1;
    screen_width = screen_height = 0;
    dropped_folder.clear();
    pending_script_name.clear();
}
