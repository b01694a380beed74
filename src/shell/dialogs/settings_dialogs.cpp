// The speed, volume, extra and voice settings, the configuration with its pages, and the dialogs'
// common opener.
#include "shell/dialogs/settings_dialogs.h"

#include <cstdio>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/vm/skip_state.h"
#include "resources/dialog_templates.h"
#include "shell/dialogs/dialogs_internal.h"
#include "core/config/user_settings.h"

// Blocks until the dialog is closed. The state pointer reaches the procedure as d.user, so callers
// can keep the state on their stack. If the template is missing, the default command comes back at
// once and the before-dialog callback is not run.
int32_t settings_dialog_run(const char* name, os_dialog_proc proc, void* state, int32_t default_command) {
    const os_dialog_template* t = dialog_template(name);
    if (!t) return default_command;
    before_dialog_hook();
    return os_dialog_run(main_window(), *t, proc, state, default_command);
}

namespace {

constexpr int32_t ok = 1, cancel = 2, reset = 1000;

void set_check(os_dialog& d, int32_t id, bool on) { os_dialog_set_value(d, id, on ? 1 : 0); }
bool checked(os_dialog& d, int32_t id) { return os_dialog_value(d, id) != 0; }
// False for a control that init removed. The OK branches ask this first, so that a setting whose
// control is gone keeps its stored value.
bool present(os_dialog& d, int32_t id) { return os_dialog_control(d, id) != nullptr; }

// A plain dialog around one page: OK and Cancel end it after the page took them, a right click is
// Cancel.
template <class Page, void (*handler)(os_dialog&, Page&, os_dialog_event, int32_t)>
void single_page_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    // The cast is unchecked: the state given to settings_dialog_run must be of exactly this Page
    // type.
    Page& page = *static_cast<Page*>(d.user);
    if (e == os_dialog_event::right_click) {
        e = os_dialog_event::command;
        id = cancel;
    }
    handler(d, page, e, id);
    if (e == os_dialog_event::command && (id == ok || id == cancel)) os_dialog_end(d, id);
}

}  // namespace

// ---- Speeds ----

int32_t speed_to_position(int32_t value, int32_t def) {
    // With a default of 300 the value 600 stands at 2000. The division drops the remainder, so a
    // value may not survive the way there and back: 1 with a default of 3 gives 333, and 333 gives
    // 0 again. That is why speed_event stores only trackbars that were moved.
    return def == 0 ? value : int32_t(int64_t(value) * 1000 / def);
}

// The reverse of speed_to_position: position 2000 with a default of 300 gives 600. The product is
// taken in 64 bits before the division.
int32_t speed_from_position(int32_t position, int32_t def) {
    return def == 0 ? position : int32_t(int64_t(position) * def / 1000);
}

namespace {

// Index 0 is the effect speed, 1 the text speed and 2 the automatic speed. speed_default,
// speed_field and the page's moved flags all rely on this order.
constexpr int32_t speed_ids[3] = {1001, 1002, 1003};

int32_t speed_default(int i) { return i == 0 ? env_effectspeed() : i == 1 ? env_mojispeed() : env_autospeed(); }

// Points into user_settings itself, so storing through it changes the live record at once.
int32_t* speed_field(int i) {
    return i == 0 ? &user_settings.effect_speed : i == 1 ? &user_settings.moji_speed : &user_settings.auto_speed;
}

}  // namespace

// Runs the separate dialog and page 1 of the configuration. On the page the trackbars are scaled
// by the defaults, so the range of 0 to 5000 reaches five times a default; the dialog shows the
// values unscaled.
void speed_event(os_dialog& d, speed_page& s, os_dialog_event e, int32_t id) {
    if (e == os_dialog_event::init) {
        for (int i = 0; i < 3; ++i) {
            os_dialog_set_range(d, speed_ids[i], 0, 5000);
            int32_t v = *speed_field(i);
            os_dialog_set_value(d, speed_ids[i], s.page ? speed_to_position(v, speed_default(i)) : v);
        }
        if (env_ctrlkeydef() == 0)
            os_dialog_remove(d, 1004);
        else
            set_check(d, 1004, get_fast_mode_already_read() != 0);
        if (s.page) {
            set_check(d, 1005, reg_value_int(reg_value::KEEPFASTSKIP) != 0);
            // The quick load setting alone decides whether both checks, quick load and quick save,
            // are offered.
            if (env_quickload_failsafe() == 2) {
                os_dialog_remove(d, 1006);
                os_dialog_remove(d, 1008);
            } else {
                set_check(d, 1006, quickload_failsafe_get() != 0);
                set_check(d, 1008, quicksave_failsafe_get() != 0);
            }
        }
        return;
    }
    if (e != os_dialog_event::command) return;
    for (int i = 0; i < 3; ++i)
        if (id == speed_ids[i]) s.moved[i] = true;
    if (id == reset) {
        for (int i = 0; i < 3; ++i) {
            os_dialog_set_value(d, speed_ids[i], s.page ? 1000 : speed_default(i));
            // Marked as moved so that OK stores the defaults even though the player touched no
            // trackbar.
            s.moved[i] = true;
        }
        set_check(d, 1004, env_ctrlkeydef() == 1);
        set_check(d, 1006, env_quickload_failsafe() != 0);
        set_check(d, 1008, env_quicksave_failsafe() != 0);
    } else if (id == ok) {
        // Only a trackbar the player moved is stored: an untouched one keeps its exact value.
        for (int i = 0; i < 3; ++i) {
            if (!s.moved[i]) continue;
            int32_t p = os_dialog_value(d, speed_ids[i]);
            *speed_field(i) = s.page ? speed_from_position(p, speed_default(i)) : p;
        }
        if (present(d, 1004)) set_fast_mode_already_read(checked(d, 1004) ? 1 : 0);
        if (s.page) {
            reg_value_set(reg_value::KEEPFASTSKIP, checked(d, 1005) ? 1 : 0);
            if (present(d, 1006)) quickload_failsafe_set(checked(d, 1006) ? 1 : 0);
            if (present(d, 1008)) quicksave_failsafe_set(checked(d, 1008) ? 1 : 0);
        } else {
            // Only the separate dialog writes here; for the page, config_proc writes the speeds
            // once after all pages have taken OK.
            user_settings_write_speeds();
        }
    }
}

void speedconfig_dialog() {
    speed_page s;
    settings_dialog_run("SPEEDCONFIG", single_page_proc<speed_page, speed_event>, &s);
}

// ---- Volumes ----

void volume_event(os_dialog& d, volume_page& s, os_dialog_event e, int32_t id) {
    user_settings_record& u = user_settings;
    // Plays the music at the trackbar's volume, or at 0 while the music check is ticked, without
    // storing anything.
    auto preview = [&] { settings_audio_hooks.music_volume_apply(checked(d, 1006) ? 0 : os_dialog_value(d, 1001)); };
    if (e == os_dialog_event::init) {
        for (int32_t i : {1001, 1002, 1003}) os_dialog_set_range(d, i, 0, 1000);
        os_dialog_set_value(d, 1001, u.music_volume);
        os_dialog_set_value(d, 1002, u.voice_volume);
        os_dialog_set_value(d, 1003, u.sound_volume);
        // These checks switch something off, so they show the reverse of the stored flags, and OK
        // turns them round again.
        set_check(d, 1004, !u.talk_male);
        set_check(d, 1005, !u.talk_female);
        set_check(d, 1006, !u.play_music);
        set_check(d, 1008, !u.play_sound);
        // The alternative text takes precedence over the gender-free setting. Only the gender-free
        // case removes check 1004, and OK then leaves talk_male as it was.
        if (std::optional<std::string> alt = env_altgender()) {
            os_dialog_set_text(d, 1004, *alt);
            os_dialog_set_text(d, 1005, "音声をＯＦＦ");
        } else if (env_genderfree()) {
            os_dialog_remove(d, 1004);
            os_dialog_set_text(d, 1005, "音声をＯＦＦ");
        }
        if (s.page) {
            os_dialog_set_range(d, 1062, 0, 1000);
            os_dialog_set_value(d, 1062, u.voice_musicdown_volume);
            set_check(d, 1015, !u.voice_continue);
            set_check(d, 1014, u.voice_panning != 0);
            set_check(d, 1016, u.voice_musicdown != 0);
            // On the page a timer repeats the preview, so it follows both the trackbar and the
            // music check; the separate dialog previews when a command comes from the music
            // trackbar.
            os_dialog_set_timer(d, volume_preview_timer, 100);
        }
        return;
    }
    if (e == os_dialog_event::timer) {
        if (s.page && uint32_t(id) == volume_preview_timer) preview();
        return;
    }
    if (e != os_dialog_event::command) return;
    if (id == 1001 && !s.page) {
        settings_audio_hooks.music_volume_apply(os_dialog_value(d, 1001));
    } else if (id == reset) {
        // Fills in the defaults on the controls only; the record changes on OK.
        os_dialog_set_value(d, 1001, env_musicvol());
        os_dialog_set_value(d, 1002, env_voicevol());
        os_dialog_set_value(d, 1003, env_soundvol());
        set_check(d, 1004, !env_istalkmale());
        set_check(d, 1005, !env_istalkfemale());
        set_check(d, 1006, !env_isplaymusic());
        set_check(d, 1008, !env_isplaysound());
        if (s.page) {
            set_check(d, 1015, false);
            set_check(d, 1016, false);
            os_dialog_set_value(d, 1062, 500);
            set_check(d, 1014, env_isvoicepanning() != 0);
        }
    } else if (id == ok) {
        u.music_volume = os_dialog_value(d, 1001);
        u.voice_volume = os_dialog_value(d, 1002);
        u.sound_volume = os_dialog_value(d, 1003);
        if (present(d, 1004)) u.talk_male = checked(d, 1004) ? 0 : 1;
        u.talk_female = checked(d, 1005) ? 0 : 1;
        u.play_music = checked(d, 1006) ? 0 : 1;
        u.play_sound = checked(d, 1008) ? 0 : 1;
        if (s.page) {
            u.voice_musicdown_volume = os_dialog_value(d, 1062);
            u.voice_continue = checked(d, 1015) ? 0 : 1;
            u.voice_panning = checked(d, 1014) ? 1 : 0;
            u.voice_musicdown = checked(d, 1016) ? 1 : 0;
            // Replaces the last preview by the volume now stored. Writing the settings and
            // applying the audio switches is left to config_proc.
            settings_audio_hooks.music_volume_apply(music_volume_get());
        } else {
            user_settings_write_volumes();
            settings_audio_hooks.audio_switches_apply();
        }
    } else if (id == cancel) {
        // Cancel changes nothing: the music goes back to the volume stored before any preview.
        settings_audio_hooks.music_volume_apply(music_volume_get());
    }
}

void volumeconfig_dialog() {
    volume_page s;
    settings_dialog_run("VOLUMECONFIG", single_page_proc<volume_page, volume_event>, &s);
}

// ---- Extra settings: the index of the ticked button of each group, or a check's state ----

namespace {

// The registry keeps the position of the ticked button within ids, not its control id: for
// KokkaWait, button 1082 is stored as 1. Reordering the ids would change the meaning of values
// already stored.
struct extra_group {
    reg_value value;
    std::vector<int32_t> ids;
};

const std::vector<extra_group>& extra_groups() {
    static const std::vector<extra_group> groups = {
        {reg_value::WindowColor, {1054, 1055, 1075, 1076, 1077, 1078, 1079, 1089}},
        {reg_value::KokkaWait, {1081, 1082}},
        {reg_value::HSceneNormal, {1083, 1084, 1085}},
        {reg_value::HSceneYuri, {1086, 1087, 1088}},
        {reg_value::SpkCont, {1090, 1091}},
    };
    return groups;
}

// Stands in where single_page_proc needs a page type but the handler keeps nothing between events.
struct no_state {};

void extra_event(os_dialog& d, no_state&, os_dialog_event e, int32_t id) {
    if (e == os_dialog_event::init) {
        for (const extra_group& g : extra_groups()) {
            int32_t v = reg_value_int(g.value);
            // A stored value outside the group ticks no button. If the group is still without a
            // tick on OK, 0 is written.
            if (v >= 0 && v < int32_t(g.ids.size())) os_dialog_tick_radio(d, g.ids[std::size_t(v)]);
        }
        set_check(d, 1004, reg_value_int(reg_value::HOnseiMale) != 0);
        set_check(d, 1005, reg_value_int(reg_value::HOnseiFemale) != 0);
    } else if (e == os_dialog_event::command && id == ok) {
        for (const extra_group& g : extra_groups()) {
            int32_t ticked = 0;
            for (std::size_t i = 0; i < g.ids.size(); ++i)
                if (checked(d, g.ids[i])) ticked = int32_t(i);
            reg_value_set(g.value, ticked);
        }
        reg_value_set(reg_value::HOnseiMale, checked(d, 1004) ? 1 : 0);
        reg_value_set(reg_value::HOnseiFemale, checked(d, 1005) ? 1 : 0);
    }
}

// ---- Voices by character ----

void voice_event(os_dialog& d, no_state&, os_dialog_event e, int32_t id) {
    user_settings_record& u = user_settings;
    if (e == os_dialog_event::init) {
        for (std::size_t i = 0; i < 30; ++i) {
            // An empty name means the slot is unused, so its check box is taken away; empty labels
            // below are only hidden.
            if (u.voice_names[i].empty()) {
                os_dialog_remove(d, voice_setup_check_ids[i]);
                continue;
            }
            os_dialog_set_text(d, voice_setup_check_ids[i], u.voice_names[i]);
            // A tick means silence. OK stores 0 for a ticked voice and 1000 for an unticked one,
            // so a level in between shows unticked and becomes 1000.
            set_check(d, voice_setup_check_ids[i], u.voice_levels[i] == 0);
        }
        for (std::size_t i = 0; i < 15; ++i) {
            os_dialog_set_text(d, voice_setup_label_ids[i], u.voice_labels[i]);
            os_dialog_show(d, voice_setup_label_ids[i], !u.voice_labels[i].empty());
        }
        set_check(d, 1039, !u.talk_female);
        return;
    }
    if (e != os_dialog_event::command) return;
    if (id == reset) {
        for (int32_t c : voice_setup_check_ids) set_check(d, c, false);
        set_check(d, 1039, false);
    } else if (id == ok) {
        // Both values of the female switch are written.
        u.talk_female = checked(d, 1039) ? 0 : 1;
        reg_value_set(reg_value::IsTalkFemale, u.talk_female);
        for (std::size_t i = 0; i < 30; ++i) {
            u.voice_levels[i] = checked(d, voice_setup_check_ids[i]) ? 0 : 1000;
            char name[32];
            // The value names count from 0, VoiceSetupLvl0 to VoiceSetupLvl29, matching the slots
            // of voice_levels.
            std::snprintf(name, sizeof name, "VoiceSetupLvl%d", int(i));
            reg_write_int(reg_global_name(), reg_local_name(), name, u.voice_levels[i]);
        }
        reg_value_set(reg_value::TalkFemale, u.talk_female);
        // Comes last, when the switch and all levels are already stored.
        settings_audio_hooks.audio_switches_apply();
    }
}

}  // namespace

void extrasetup_dialog() {
    no_state s;
    settings_dialog_run("EXTRASETUP", single_page_proc<no_state, extra_event>, &s);
}

void voice_setup_dialog() {
    no_state s;
    settings_dialog_run("VOICE_SETUP", single_page_proc<no_state, voice_event>, &s);
}

// ---- The configuration: four pages behind one tab control ----

namespace {

// The first member of each page is true, which selects the page branches in the shared handlers.
// All four states live as long as the dialog, so a trackbar moved on one tab is still known when
// OK is pressed on another.
struct config_state {
    speed_page speed{true};
    volume_page volume{true};
    screen_page screen{true, {}};
    font_page font{true, {}, {}};
};

constexpr int32_t config_tab = 1048;

// The page's handler, its controls in scope.
void to_page(os_dialog& d, config_state& s, int32_t page, os_dialog_event e, int32_t id) {
    // The pages share control ids, for example 1001 to 1006 on both the speed and the volume page.
    // The scope tells them apart during the handler and is put back afterwards, so that
    // config_proc reaches its own controls such as the tab.
    int32_t scope = d.scope;
    d.scope = page;
    switch (page) {
        case 1: speed_event(d, s.speed, e, id); break;
        case 2: volume_event(d, s.volume, e, id); break;
        case 3: screen_event(d, s.screen, e, id); break;
        case 4: font_event(d, s.font, e, id); break;
        default: break;
    }
    d.scope = scope;
}

void config_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    config_state& s = *static_cast<config_state*>(d.user);
    if (e == os_dialog_event::right_click) {
        e = os_dialog_event::command;
        id = cancel;
    }
    switch (e) {
        case os_dialog_event::init: {
            // All pages are filled at the start, not when first shown, because OK later reads the
            // controls of all four.
            for (int32_t p = 1; p <= 4; ++p) to_page(d, s, p, e, 0);
            int32_t last = reg_value_int(reg_value::CONFIG_LASTPAGE);
            // The tab counts from 0 and the pages from 1: a stored 2 opens page 3, the screen
            // options. A value outside 0 to 3 opens the first page.
            if (last < 0 || last > 3) last = 0;
            os_dialog_set_value(d, config_tab, last);
            d.page = last + 1;
            break;
        }
        case os_dialog_event::command:
            if (id == ok || id == cancel) {
                // Cancel also goes to every page, which lets the volume page end its music
                // preview. The last tab is remembered after either button.
                for (int32_t p = 1; p <= 4; ++p) to_page(d, s, p, e, id);
                reg_value_set(reg_value::CONFIG_LASTPAGE, os_dialog_value(d, config_tab));
                if (id == ok) {
                    // The pages have put their values into user_settings by now, so one write
                    // covers them. The audio switches are applied after the audio settings are
                    // written.
                    user_settings_write_audio();
                    settings_audio_hooks.audio_switches_apply();
                    user_settings_write_speeds();
                }
                os_dialog_end(d, id);
            } else {
                // "初期化" and the controls of the page on show.
                to_page(d, s, d.page, e, id);
            }
            break;
        // Goes to the volume page even while another tab is shown, so the preview keeps running.
        case os_dialog_event::timer: to_page(d, s, 2, e, id); break;
        case os_dialog_event::paint: to_page(d, s, 4, e, id); break;
        case os_dialog_event::row: to_page(d, s, d.page, e, id); break;
        default: break;
    }
}

}  // namespace

void config_dialog() {
    config_state s;
    settings_dialog_run("CONFIG_ALL", config_proc, &s);
}
