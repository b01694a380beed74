/*
 * Connects the names that scripts call to the user settings and their dialogs. Each table row
 * pairs a name with a function, many of them made from small templates that take a record field, a
 * getter or a setter as a template argument. The functions read their arguments counting from 1,
 * work on the shared user_settings record or the registry, and hand back a number through result
 * or a text through push_text. The font and voice texts given here are kept in that record, where
 * the dialogs find them when they open.
 */
#include "shell/dialogs/settings_builtins.h"

#include <algorithm>
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "graphics/text/console.h"
#include "shell/dialogs/settings_dialogs.h"
#include "core/config/user_settings.h"

using namespace builtins;

// The face travels through user_settings: it is stored first, the modal dialog runs, and the
// record is read again afterwards. The proportional flag is not handed back.
std::string font_select_dialog(const std::string& face, int32_t proportional) {
    font_face_set(face, proportional);
    selfont_dialog();
    return user_settings.font_face;
}

namespace {

// Getters.
template <int32_t user_settings_record::*field>
int b_get(const builtin_call&) {
    return result(user_settings.*field);
}

// A value of -1 from get_text_speed means there is none, and the stored speed is used; 0 counts as
// a real speed.
int b_get_moji_speed(const builtin_call&) {
    int32_t window_speed = get_text_speed();
    return result(window_speed != -1 ? window_speed : user_settings.moji_speed);
}

int b_get_voice_level(const builtin_call& call) {
    // The index is brought into the 30 slots: -5 reads slot 0 and 40 reads slot 29. With female
    // voices off the answer is 0 whatever the stored level.
    int32_t n = std::clamp(arg_int(call, 1), 0, 29);
    return result(user_settings.talk_female ? user_settings.voice_levels[std::size_t(n)] : 0);
}

int b_get_font_face(const builtin_call&) {
    push_text(user_settings.font_face);
    return 0;
}

template <int32_t (*get)()>
int b_call(const builtin_call&) {
    return result(get());
}

// Gives the registry value the argument-free form that b_call needs.
int32_t font_anti_get() { return reg_value_int(reg_value::FontAnti); }

// Setters: the value, written at once.
template <void (*set)(int32_t)>
int b_set(const builtin_call& call) {
    set(arg_int(call, 1));
    return result(0);
}

int b_set_font_face(const builtin_call& call) {
    font_face_set(arg_text(call, 1), arg_int(call, 2));
    return result(0);
}

// Font dialog support.
int b_select_font_add(const builtin_call& call) {
    user_settings_record& u = user_settings;
    // When the array is full a further name is dropped without notice and the script still gets 0.
    // A repeated name takes another slot.
    if (u.added_font_count < int32_t(u.added_fonts.size()))
        u.added_fonts[std::size_t(u.added_font_count++)] = std::string(sjis_cut(arg_text(call, 1), font_face_size - 1));
    return result(0);
}

int b_select_font_set_always(const builtin_call& call) {
    // There is one such face; a later call replaces it.
    user_settings.always_listed_font = std::string(sjis_cut(arg_text(call, 1), font_face_size - 1));
    return result(0);
}

int b_font_select_dialog(const builtin_call& call) {
    push_text(font_select_dialog(arg_text(call, 1), arg_int(call, 2)));
    return 0;
}

int b_config_dialog_all(const builtin_call&) {
    config_dialog();
    return result(0);
}

// Voice dialog texts: the given ones in order, the rest cleared; arguments past the fields ignored.
template <std::size_t count, std::array<std::string, count> user_settings_record::*field>
int b_texts(const builtin_call& call) {
    std::array<std::string, count>& texts = user_settings.*field;
    // Slot i takes argument i + 1. voice_setup with three arguments fills slots 0 to 2 and clears
    // 3 to 29, and the voice dialog then removes the check boxes of the cleared names.
    for (std::size_t i = 0; i < count; ++i)
        texts[i] =
            int(i) < call.argc ? std::string(sjis_cut(arg_text(call, int(i) + 1), voice_text_size - 1)) : std::string();
    return result(0);
}

// Names ending in $ belong to the functions that push a text; the others give a number. The counts
// 30 and 15 must equal the sizes of the record's arrays, or the rows do not compile.
constexpr std::array table = {
    builtin("config_get_effect_speed", b_get<&user_settings_record::effect_speed>),
    builtin("config_get_moji_speed", b_get_moji_speed),
    builtin("config_get_auto_speed", b_get<&user_settings_record::auto_speed>),
    builtin("config_get_voice_continue", b_get<&user_settings_record::voice_continue>),
    builtin("config_get_voice_panning", b_get<&user_settings_record::voice_panning>),
    builtin("config_get_voice_musicdown", b_get<&user_settings_record::voice_musicdown>),
    builtin("config_get_voice_musicdown_vol", b_get<&user_settings_record::voice_musicdown_volume>),
    builtin("config_get_talk_male", b_get<&user_settings_record::talk_male>),
    builtin("config_get_talk_female", b_get<&user_settings_record::talk_female>),
    builtin("config_get_voice_level", b_get_voice_level),
    builtin("config_get_font_face$", b_get_font_face),
    builtin("config_get_font_anti", b_call<font_anti_get>),
    builtin("config_get_font_shadow", b_call<font_shadow_get>),
    builtin("config_get_fuchidori", b_call<font_fuchidori_get>),
    builtin("config_get_font_bold", b_call<font_bold_get>),
    builtin("config_get_quickload_failsafe", b_call<quickload_failsafe_get>),
    builtin("config_get_quicksave_failsafe", b_call<quicksave_failsafe_get>),
    builtin("config_set_effect_speed", b_set<effect_speed_set>),
    builtin("config_set_moji_speed", b_set<moji_speed_set>),
    builtin("config_set_auto_speed", b_set<auto_speed_set>),
    builtin("config_set_music_volume", b_set<music_volume_set>),
    builtin("config_set_sound_volume", b_set<sound_volume_set>),
    builtin("config_set_voice_volume", b_set<voice_volume_set>),
    builtin("config_set_quickload_failsafe", b_set<quickload_failsafe_set>),
    builtin("config_set_quicksave_failsafe", b_set<quicksave_failsafe_set>),
    builtin("config_set_font_face", b_set_font_face),
    builtin("select_font_add", b_select_font_add),
    builtin("select_font_set_always", b_select_font_set_always),
    builtin("font_select_dialog$", b_font_select_dialog),
    builtin("config_dialog_all", b_config_dialog_all),
    builtin("voice_setup", b_texts<30, &user_settings_record::voice_names>),
    builtin("voice_setup_set_labels", b_texts<15, &user_settings_record::voice_labels>),
};
// A name entered twice stops the build.
static_assert(names_unique(table));

}  // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const builtin_entry> settings_builtins() { return table; }
