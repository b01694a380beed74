// The screen options: the full-screen mode list, the topmost and fit switches, the window or full
// screen choice and the shrink mode.
#include <algorithm>
#include <cstdio>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "graphics/display/window_geometry.h"
#include "platform/os_present.h"
#include "platform/os_system.h"
#include "shell/dialogs/dialogs_internal.h"
#include "shell/dialogs/settings_dialogs.h"
#include "core/config/user_settings.h"

namespace {

// Works on width x 100 / height in whole numbers: 1280x1024 gives 125 and class 0, 1280x800 gives
// 160 and class 1, 1920x1080 gives 177 and class 2. The 64-bit product cannot overflow, and a
// height of 0 or less counts as class 0.
int32_t wide_class_of(int32_t w, int32_t h) {
    int32_t r = h > 0 ? int32_t(int64_t(w) * 100 / h) : 0;
    return r <= 135 ? 0 : r < 175 ? 1 : 2;
}

// These rows carry 3 or 4 in the wide field, outside the 0 to 2 that wide_class_of gives.
// screen_event recognises them by that number and sets a fit mode for them as well as the display
// mode.
void add_wide_measures(std::vector<screen_mode_entry>& out, const screen_mode_inputs& in, int32_t w, int32_t h) {
    out.push_back({"ワイド対策 - 最適化拡大/やや高速", 0, 0, 3, w, h});
    if (in.aspect == 1) out.push_back({"ワイド対策 - 最適化拡大２/中速", 0, 0, 4, w, h});
}

}  // namespace

screen_mode_list screen_mode_entries(const screen_mode_inputs& in) {
    screen_mode_list list;
    std::vector<screen_mode_entry>& out = list.entries;
    if (in.use_direct3d) {
        out.push_back({"起動時の解像度(推奨)", 0, 0, 1, -1, -1});
    } else {
        // A width and height of 0 mark a row that names no mode of its own; the preselection below
        // and the reset command in screen_event both find these rows by width 0.
        out.push_back({in.detect_wide_monitor ? "標準(4:3優先)/高速" : "標準", 0, 0, 0, 0, 0});
        if (in.detect_wide_monitor && (in.aspect == 1 || in.aspect == 2)) {
            out.push_back({"標準(16:10優先)/高速", 0, 0, 1, 0, 0});
            out.push_back({"標準(16:9優先)/高速", 0, 0, 2, 0, 0});
            if (in.client_width == 800 && in.client_height == 600 && in.screen_width >= 1024 && in.screen_height >= 768)
                add_wide_measures(out, in, 1024, 768);
            if (in.client_width == 1024 && in.client_height == 768 && in.screen_width >= 1280 &&
                in.screen_height >= 1024)
                add_wide_measures(out, in, 1280, 1024);
        }
        // Preselects the standard row for the screen's aspect class. This is only a fallback: the
        // last loop of the function overrides it when the stored choice matches a row.
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].wide == in.aspect && out[i].width == 0) list.selected = int32_t(i);
    }
    // The modes the display offers, at least as large as the game needs (never more than the screen,
    // and the shrink modes need less).
    int32_t cap_w = in.shrink_mode == 2 ? 800 : 1024, cap_h = in.shrink_mode == 2 ? 450 : 512;
    // In wide mode a client height of 480 needs only 360 lines.
    int32_t need_h = in.wide_mode ? in.client_height * 3 / 4 : in.client_height;
    // The smallest of the three wins. A 1280x720 client on a 1920x1080 screen with shrink mode 0
    // gives a minimum of 1024x512, so a 1024x768 mode is still listed although it is narrower than
    // the client.
    int32_t min_w = std::min({in.client_width, in.screen_width, cap_w});
    int32_t min_h = std::min({need_h, in.screen_height, cap_h});
    for (const os_display_mode& m : in.modes) {
        // Without wide monitor detection only modes of exactly the client size are listed.
        if (!in.detect_wide_monitor && (m.width != in.client_width || m.height != in.client_height)) continue;
        if (m.bits < 15 || m.width < min_w || m.height < min_h) continue;
        // The text stays empty until the row is known to be new; the duplicate test compares only
        // size, depth and frequency. The special rows above have 0 bits, so they never hide a real
        // mode, which has at least 15.
        screen_mode_entry e{"", m.refresh, m.bits, wide_class_of(m.width, m.height), m.width, m.height};
        bool listed = std::any_of(out.begin(), out.end(), [&](const screen_mode_entry& o) {
            return o.width == e.width && o.height == e.height && o.bits == e.bits && o.frequency == e.frequency;
        });
        if (listed) continue;
        // Four numbers of at most 11 characters each and the fixed letters fit in 64 bytes.
        char text[64];
        if (m.refresh)
            std::snprintf(text, sizeof text, "%dx%d %dBit %dHz", m.width, m.height, m.bits, m.refresh);
        else
            std::snprintf(text, sizeof text, "%dx%d %dBit", m.width, m.height, m.bits);
        e.text = text;
        out.push_back(std::move(e));
    }
    // Must run after all rows are in, since the stored choice may be any of them. All five numbers
    // have to agree; without a match the earlier selection stands.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const screen_mode_entry& e = out[i];
        if (e.frequency == in.frequency && e.bits == in.bits && e.wide == in.wide && e.width == in.width &&
            e.height == in.height)
            list.selected = int32_t(i);
    }
    return list;
}

namespace {

screen_mode_inputs current_inputs() {
    screen_mode_inputs in;
    in.use_direct3d = env_usedirect3d() != 0;
    in.detect_wide_monitor = env_detectwidemonitor() != 0;
    in.aspect = detect_wide_monitor();
    in.client_width = env_client_width();
    in.client_height = env_client_height();
    os_screen_size(&in.screen_width, &in.screen_height);
    in.wide_mode = reg_value_int(reg_value::WideMode) != 0;
    in.shrink_mode = window_shrink_mode();
    in.modes = os_display_modes();
    in.frequency = get_full_screen_freq();
    in.bits = get_full_screen_bits();
    in.wide = reg_value_int(reg_value::FullScWide5);
    in.width = reg_value_int(reg_value::RegWidth3);
    in.height = reg_value_int(reg_value::RegHeight3);
    return in;
}

// The position in these arrays is the value kept in RegSyukusyou, so their order must not change.
// The configuration page and the separate dialog use different button ids.
constexpr int32_t shrink_page_ids[3] = {1056, 1057, 1092};
constexpr int32_t shrink_dialog_ids[3] = {1054, 1055, 1075};

}  // namespace

// Serves both the separate dialog and page 3 of the configuration. The init event fills the
// controls, and OK (id 1) reads them back and applies them; Cancel (id 2) passes through without
// effect. The fit check has its own id on the page because 1006 is the saved window position
// there.
void screen_event(os_dialog& d, screen_page& s, os_dialog_event e, int32_t id) {
    const int32_t fit_id = s.page ? 1008 : 1006;
    const int32_t* shrink_ids = s.page ? shrink_page_ids : shrink_dialog_ids;
    if (e == os_dialog_event::init) {
        s.list = screen_mode_entries(current_inputs());
        std::vector<std::string> rows;
        for (const screen_mode_entry& m : s.list.entries) rows.push_back(m.text);
        os_dialog_set_rows(d, 1009, std::move(rows));
        os_dialog_set_value(d, 1009, s.list.selected);
        os_dialog_set_value(d, 1005, get_topmost() ? 1 : 0);
        if (s.page) os_dialog_set_value(d, 1006, save_screenpos_get() ? 1 : 0);
        // When fitting is not offered the control is removed, and the OK branch tests for it
        // before reading it. With Direct3D it is shown ticked and cannot be changed.
        if (!env_fittoscreen()) {
            os_dialog_remove(d, fit_id);
        } else if (env_usedirect3d()) {
            os_dialog_set_value(d, fit_id, 1);
            os_dialog_enable(d, fit_id, false);
        } else {
            os_dialog_set_value(d, fit_id, reg_options.full_screen_fit ? 1 : 0);
        }
        if (s.page) {
            os_dialog_tick_radio(d, is_fullscreen() ? 1055 : 1054);
            int32_t sw = 0, sh = 0;
            os_screen_size(&sw, &sh);
            if (sw < 1280) os_dialog_enable(d, 1054, false);
            if (sw < 1024) os_dialog_enable(d, 1055, false);
        }
        int32_t shrink = reg_value_int(reg_value::RegSyukusyou);
        // A stored value outside 0 to 2 ticks no button here.
        if (shrink >= 0 && shrink < 3) os_dialog_tick_radio(d, shrink_ids[shrink]);
        return;
    }
    if (e != os_dialog_event::command) return;
    // The reset only changes controls; nothing is stored or applied before OK. The list goes back
    // to the standard row of the stored wide class, or to row 0 if there is none.
    if (id == 1000 && s.page) {
        int32_t first = 0;
        if (!env_usedirect3d())
            for (std::size_t i = 0; i < s.list.entries.size(); ++i)
                if (s.list.entries[i].width == 0 && s.list.entries[i].wide == reg_value_int(reg_value::FullScWide5))
                    first = int32_t(i);
        os_dialog_set_value(d, 1009, first);
        os_dialog_tick_radio(d, is_fullscreen() ? 1055 : 1054);
        os_dialog_set_value(d, 1005, 0);
        os_dialog_set_value(d, 1006, 1);
        os_dialog_set_value(d, 1008, env_usedirect3d() ? 1 : 0);
        return;
    }
    if (id != 1) return;
    int32_t topmost = os_dialog_value(d, 1005);
    topmost_set(topmost);
    if (s.page) {
        os_window_set_topmost(main_window(), topmost != 0);
        save_screenpos_set(os_dialog_value(d, 1006));
    }
    int32_t row = os_dialog_value(d, 1009);
    // Guards the index below: a list value outside the rows skips every display mode and fit
    // change.
    if (row >= 0 && row < int32_t(s.list.entries.size())) {
        const screen_mode_entry& m = s.list.entries[std::size_t(row)];
        int32_t aspect = detect_wide_monitor();
        if (m.wide == 3 || m.wide == 4) {
            // Row kind 3 becomes fit mode 2 on a 16:10 screen (aspect 1) and 3 on a 16:9 one
            // (aspect 2); kind 4 becomes fit mode 4. The fit check is ignored for these rows.
            full_screen_fit_set(m.wide == 3 ? aspect + 1 : 4);
        } else if (env_fittoscreen() && os_dialog_control(d, fit_id)) {
            int32_t fit = os_dialog_value(d, fit_id);
            // Compared as on or off, not by value: with a stored fit mode of 3 and the check still
            // ticked, both sides are true and the 3 is kept instead of being replaced by 1.
            if ((fit != 0) != (reg_options.full_screen_fit != 0)) {
                if (is_fullscreen()) fullscreen_toggle_now(0);
                full_screen_fit_set(fit);
            }
        }
        bool changed = m.frequency != get_full_screen_freq() || m.bits != get_full_screen_bits() ||
                       m.wide != reg_value_int(reg_value::FullScWide5) ||
                       m.width != reg_value_int(reg_value::RegWidth3) ||
                       m.height != reg_value_int(reg_value::RegHeight3);
        // The new mode is stored before full screen is left and the client size is set again.
        if (changed) {
            set_full_screen_freq(m.frequency);
            set_full_screen_bits(m.bits);
            reg_value_set(reg_value::FullScWide5, m.wide);
            reg_value_set(reg_value::RegWidth3, m.width);
            reg_value_set(reg_value::RegHeight3, m.height);
            if (is_fullscreen()) fullscreen_toggle_now(0);
            window_set_client_size(env_client_width(), env_client_height(), 1);
        }
        // Comes after the storing above, so full screen left there for a new mode or fit is
        // entered again with the new values, unless the window button is ticked.
        if (s.page && os_dialog_value(d, 1054) == 0 && !is_fullscreen()) fullscreen_toggle_now(1);
    }
    // The index of the ticked button is both stored and applied; with none ticked the stored value
    // stays.
    for (int32_t i = 0; i < 3; ++i)
        if (os_dialog_control(d, shrink_ids[i]) && os_dialog_value(d, shrink_ids[i])) {
            reg_value_set(reg_value::RegSyukusyou, i);
            window_shrink_apply(i);
        }
}

namespace {

void screen_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    screen_page& s = *static_cast<screen_page*>(d.user);
    if (e == os_dialog_event::right_click) {
        e = os_dialog_event::command;
        id = 2;
    }
    // The handler runs before the dialog is ended because OK still has to read the controls.
    screen_event(d, s, e, id);
    if (e == os_dialog_event::command && (id == 1 || id == 2)) os_dialog_end(d, id);
}

}  // namespace

void screen_option_dialog() {
    screen_page s;
    settings_dialog_run("SCREENOPTION", screen_proc, &s);
}
