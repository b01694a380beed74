// The key list read from the settings file, the generic lookups and the cached getters with the menu
// trimming some of them do on their first read.
#include "core/config/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/config/registry.h"
#include "core/config/settings_file.h"
#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "platform/sjis.h"

namespace {

// String resource 1: names the settings file; a text beginning with a blank selects the default name.
constexpr char string_resource_1[] = " ";
constexpr char default_settings_name[] = "brivel.env";

// Main menu commands the settings trim (ids of the menu resource).
constexpr uint32_t menu_capture = 40007;      // "画面の保存(&T)...\tF5"
constexpr uint32_t menu_force_skip = 40008;   // F8
constexpr uint32_t menu_save = 40009;
constexpr uint32_t menu_load = 40010;
constexpr uint32_t menu_save_as = 40011;
constexpr uint32_t menu_load_by_name = 40012;
constexpr uint32_t menu_read_skip = 40013;    // F7
constexpr uint32_t menu_auto_play = 40014;    // F6
constexpr uint32_t menu_help = 40028;
constexpr uint32_t menu_config = 40030;       // F9
constexpr uint32_t menu_font = 40035;         // "フォント設定(&F)..."
constexpr uint32_t menu_voice_setup = 40038;  // "音声個別設定(&C)..."
constexpr uint32_t menu_joystick = 40039;     // "ジョイスティック使用(&J)"
constexpr uint32_t menu_help2 = 40042;
constexpr uint32_t menu_last_choice = 40047;  // "前の選択に戻る(&P)"
constexpr uint32_t menu_wide_mode = 40049;    // "ワイドモード(&M)"

// Lookups go by key text, so two table rows with the same key would share one file value under two
// defaults; the assertion below stops the build instead.
constexpr bool keys_unique() {
    for (int a = 0; a < env_key_count; ++a)
        for (int b = a + 1; b < env_key_count; ++b)
            if (std::string_view(env_specs[a].key) == env_specs[b].key) return false;
    return true;
}
static_assert(env_key_count == 85);
static_assert(keys_unique());

// env_int takes a cache equal to this marker as unread. The 0 for the client size is also what
// lets client_size_set force a new lookup.
int unread_marker(env_key key) {
    switch (key) {
        case env_key::k_indentoffset: return -999;
        case env_key::k_client_width:
        case env_key::k_client_height: return 0;
        default: return -1;
    }
}

std::array<int, env_key_count> fresh_int_caches() {
    std::array<int, env_key_count> caches{};
    for (int k = 0; k < env_key_count; ++k) caches[k] = unread_marker(env_key(k));
    return caches;
}

// Order matters: env_find takes the first match. Replacing or clearing the list invalidates the
// pointers env_find has returned.
std::vector<env_entry> entries;
std::array<int, env_key_count> int_caches = fresh_int_caches();
std::array<std::string, env_key_count> text_caches;
os_menu kept_menu = 0;

// The menu trimming of the first read.
void menu_delete(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) os_menu_delete(main_menu(), id);
}
void menu_grey(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) os_menu_grey(main_menu(), id, true);
}

// Gets the clamped value. The disabling keys act on exactly 1, so 2 leaves the menu alone, while
// the enabling keys act on 0, which is also their default, so a missing FONTSEL removes the font
// item.
void first_int_read(env_key key, int value) {
    switch (key) {
        case env_key::k_capturedisable:
            if (value == 1) menu_grey({menu_capture});
            break;
        case env_key::k_fndisable:
            if (value == 1) menu_delete({menu_auto_play, menu_read_skip, menu_force_skip, menu_config});
            break;
        case env_key::k_fontsel:
            if (value == 0) menu_delete({menu_font});
            break;
        // A stored JoyUse of 0 keeps the joystick off; any other stored value takes its mode from
        // the setting. JOYUSE 2 with JoyUse 1 gives mode 2.
        case env_key::k_joyuse:
            if (value == 0)
                menu_delete({menu_joystick});
            else
                joystick_use_set(reg_value_int(reg_value::JoyUse) != 0 ? value : 0);
            break;
        case env_key::k_loadsavedisable:
            if (value == 1) menu_grey({menu_save, menu_save_as, menu_load, menu_load_by_name});
            break;
        case env_key::k_nosaveas:
            if (value == 1) menu_delete({menu_save_as, menu_load_by_name});
            break;
        case env_key::k_retlastsel_enable:
            if (value == 0) menu_delete({menu_last_choice});
            break;
        case env_key::k_voicesel:
            if (value == 0) menu_delete({menu_voice_setup});
            break;
        case env_key::k_widemodemenu:
            if (value == 0) menu_delete({menu_wide_mode});
            os_menu_check(main_menu(), menu_wide_mode, reg_value_int(reg_value::WideMode) != 0);
            break;
        default: break;
    }
}

// HELP_FILE defaults to "none", so a missing key removes both help items too.
void first_text_read(env_key key, const std::string& value) {
    if (key == env_key::k_help_file && sjis_iequal(value, "none")) menu_delete({menu_help, menu_help2});
}

// DEFAULTISWIDE alone has a computed default: 640x480 gives 64000 / 480 = 133 and so 1, 1280x720
// gives 177 and so 0. The 64-bit operands keep the multiplication by 100 from overflowing.
int default_of(env_key key) {
    if (key == env_key::k_defaultiswide) {
        // 1 for a game screen of about 4:3 (width * 100 / height at most 135). A height of 0 has no
        // ratio and gives 0.
        int64_t width = env_client_width(), height = env_client_height();
        return height != 0 && width * 100 / height <= 135 ? 1 : 0;
    }
    return env_specs[int(key)].int_default;
}

// The stream's bytes up to the cap, read into a block of just that size.
std::string read_capped(data_stream& s) {
    // The comparison comes first because the unsigned subtraction would wrap for a position past
    // the end.
    const uint64_t left = s.position < s.length ? s.length - s.position : 0;
    std::string text(std::size_t(std::min<uint64_t>(left, env_file_read_max)), '\0');
    // Shrinks the block to the count the read returns, so a short read leaves no zero padding for
    // the parser.
    text.resize(data_stream_read(s, text.data(), text.size()));
    return text;
}

}  // namespace

// The empty test must precede the look at the first character. The built-in resource text " "
// selects brivel.env.
std::string settings_file_name_from(std::string_view resource_text) {
    if (resource_text.empty() || resource_text[0] == ' ') return default_settings_name;
    return std::string(resource_text);
}

std::string settings_file_name() { return settings_file_name_from(string_resource_1); }

// One reader passes through the whole chain, collecting the entries of all its files, and the loop
// stops once its lines_left is 0. The old list stays in place until the chain ends. Getters that
// have already cached a value keep it after a reload; env_clear resets them.
void env_load(std::string_view name) {
    env_reader reader = env_reader_start();
    std::string file(name);
    for (;;) {
        data_stream s = Ffopen(file, "rt");
        std::optional<std::string> chained = env_read_text(reader, read_capped(s));
        // A chain named by the last line that may be read leads nowhere, so its file is not opened.
        if (!chained || reader.lines_left == 0) break;
        file = std::move(*chained);
    }
    entries = std::move(reader.entries);
}

const std::string* env_find(std::string_view key) {
    for (const env_entry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

// The default covers an absent key only; a value that is present but not a number gives 0.
int env_get_int(std::string_view key, int default_value) {
    const std::string* value = env_find(key);
    return value ? env_decimal(*value) : default_value;
}

std::string env_get_string(std::string_view key, std::size_t size, std::string_view default_value) {
    // Without this, size - 1 would wrap to a huge limit.
    if (size == 0) return {};
    const std::string* value = env_find(key);
    return std::string(sjis_cut(value ? std::string_view(*value) : default_value, size - 1));
}

int env_int(env_key key) {
    const env_spec& spec = env_specs[int(key)];
    if (spec.kind != env_kind::integer) return 0;
    // The reference stays valid through the nested getter calls below, since the array never
    // reallocates.
    int& cache = int_caches[int(key)];
    if (cache != unread_marker(key)) return cache;
    // A nonzero QRNMENU forces RETLASTSEL_ENABLE to 1 whatever the file says, so the last-choice
    // item stays in the menu.
    int value = key == env_key::k_retlastsel_enable && env_qrnmenu() != 0 ? 1 : env_get_int(spec.key, default_of(key));
    // The clamp covers defaults as well: a missing MAX_FPS starts at 1000 and becomes 80, and a 0
    // in the file becomes 1.
    value = std::clamp(value, spec.clamp.lo, spec.clamp.hi);
    // Stored before the menu step, so code reached from there that asks for the same key finds the
    // cached value.
    cache = value;
    first_int_read(key, value);
    return value;
}

// The reference points into the cache array, so it stays usable between calls, but env_clear
// empties the text behind it.
const std::string& env_text(env_key key) {
    static const std::string none;
    const env_spec& spec = env_specs[int(key)];
    if (spec.kind != env_kind::text) return none;
    std::string& cache = text_caches[int(key)];
    if (!cache.empty()) return cache;
    cache = env_get_string(spec.key, spec.size, spec.text_default);
    first_text_read(key, cache);
    return cache;
}

// An ALTGENDER that is present but empty returns an empty text, which differs from none.
std::optional<std::string> env_altgender() {
    const std::string& text = env_altgender_text();
    if (text == "-") return std::nullopt;
    return text;
}

// Skips both the file and the clamp. A DEFAULTISWIDE already cached from the old size keeps its
// value.
void client_size_set(int width, int height) {
    int_caches[int(env_key::k_client_width)] = width;
    int_caches[int(env_key::k_client_height)] = height;
}

os_menu main_menu() { return kept_menu != 0 ? kept_menu : os_window_menu(main_window()); }

void main_menu_keep(os_menu menu) { kept_menu = menu; }

void env_clear() {
    entries.clear();
    int_caches = fresh_int_caches();
    for (std::string& t : text_caches) t.clear();
    // Drops the handle without destroying the menu; main_menu then asks the window again.
    kept_menu = 0;
}
