// The font selection: its list, its preview and the text font face it stores.
#include <algorithm>

#include "core/config/registry.h"
#include "platform/os_font.h"
#include "platform/sjis.h"
#include "resources/dialog_templates.h"
#include "shell/dialogs/dialogs_internal.h"
#include "shell/dialogs/settings_dialogs.h"
#include "core/config/user_settings.h"

// The tests run in order of strength. Unsuitable families and those already added are refused
// first, so always_listed overrides the pitch test alone: with proportional 0, a variable-pitch
// family is listed only when it has that name.
bool font_enum_filter(const font_family_info& f, int32_t proportional, std::string_view always_listed,
                      const std::vector<std::string>& added) {
    if (!f.shift_jis || f.raster || f.name.empty() || f.name[0] == '@' || f.name == "メイリオ") return false;
    for (const std::string& a : added)
        if (a == f.name) return false;
    if (f.name == always_listed) return true;
    return proportional != 0 || f.fixed_pitch;
}

std::vector<std::string> font_list_entries(int32_t proportional) {
    const user_settings_record& u = user_settings;
    // The added fonts come first and in their own order; font_event relies on this to tell them
    // from the system's families by row number. The count must not exceed the size of added_fonts.
    std::vector<std::string> out(u.added_fonts.begin(), u.added_fonts.begin() + u.added_font_count);
    // A separate copy, because out grows in the loop: a family is compared with the added fonts,
    // not with the families listed before it.
    const std::vector<std::string> added = out;
    // Every family fontconfig gives the Japanese language counts as Shift-JIS; none is a raster font.
    for (const os_font_family& f : os_font_japanese_family_list())
        if (font_enum_filter({f.name, true, false, f.fixed_pitch}, proportional, u.always_listed_font, added))
            out.push_back(f.name);
    return out;
}

namespace {

// Draws a line of Shift-JIS text into the preview page, its cell's top at y.
void draw_line(os_dialog_page& page, uint32_t font, std::string_view text, int32_t x, int32_t y) {
    os_font_target target{page.pixels.data(), page.width, page.width, page.height};
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sjis_char_len(text, i);
        uint16_t code = uint8_t(text[i]);
        // The lead byte goes in the low half and the trail byte in the high half, so the bytes 82
        // A0 give 0xA082.
        if (n == 2) code = uint16_t(code | (uint16_t(uint8_t(text[i + 1])) << 8));
        int32_t advance = os_font_extent(font, code);
        // The horizontal position passed is the middle of the character's cell. With an advance of
        // 24 at x 15, the character is drawn at 27 and the next cell starts at 39.
        os_font_draw(font, code, target, x + advance / 2, y);
        x += advance;
        i += n;
    }
}

void paint(os_dialog& d, font_page& s) {
    int32_t row = os_dialog_value(d, 1009);
    // An empty list has the value -1, and then nothing is painted.
    if (row < 0 || row >= int32_t(s.faces.size())) return;
    const std::string& face = s.faces[std::size_t(row)];
    bool fixed = user_settings.font_proportional == 0;
    uint32_t font =
        os_font_open(face, fixed ? 24 : -24, fixed ? 12 : 0, fixed ? os_font_pitch::fixed : os_font_pitch::variable);
    if (!font) return;
    // The separate dialog starts its sample lower than the page does: the two lines stand at 60
    // and 90 there, and at 10 and 40 on the page.
    int32_t top = s.page ? 10 : 60;
    draw_line(d.preview, font, face, 15, top);
    // The face's name is drawn in the face itself. An added font gets the "No Sample" line in
    // place of the Japanese sample.
    draw_line(d.preview, font, s.added[std::size_t(row)] ? "- No Sample -" : "文字サンプルです。１２３４", 15,
              top + 30);
    os_font_close(font);
}

}  // namespace

// Init must come first, since it fills the faces and added lists that the other events index by
// row. Choosing a row only repaints; nothing is stored until command 1.
void font_event(os_dialog& d, font_page& s, os_dialog_event e, int32_t id) {
    if (e == os_dialog_event::init) {
        s.faces = font_list_entries(user_settings.font_proportional);
        s.added.assign(s.faces.size(), false);
        // Marks the leading rows, which font_list_entries filled from the added fonts.
        for (int32_t i = 0; i < user_settings.added_font_count && i < int32_t(s.faces.size()); ++i)
            s.added[std::size_t(i)] = true;
        os_dialog_set_rows(d, 1009, s.faces);
        int32_t selected = 0;
        // The first face equal to the stored one without regard to case is selected. If none
        // matches, row 0 is, so OK would then store that face.
        for (std::size_t i = 0; i < s.faces.size(); ++i)
            if (sjis_iequal(s.faces[i], user_settings.font_face)) {
                selected = int32_t(i);
                break;
            }
        os_dialog_set_value(d, 1009, s.faces.empty() ? -1 : selected);
        if (s.page) {
            os_dialog_set_value(d, 1004, reg_value_int(reg_value::FontAnti) ? 1 : 0);
            os_dialog_set_value(d, 1005, reg_value_int(reg_value::FontShadow) ? 1 : 0);
            os_dialog_set_value(d, 1006, reg_value_int(reg_value::Fuchidori) ? 1 : 0);
            os_dialog_set_value(d, 1008, reg_value_int(reg_value::FontBold) ? 1 : 0);
        }
        os_dialog_repaint(d);
        return;
    }
    if (e == os_dialog_event::paint) {
        paint(d, s);
        return;
    }
    if (e == os_dialog_event::row && id == 1009) {
        os_dialog_repaint(d);
        return;
    }
    if (e != os_dialog_event::command) return;
    if (id == 1000 && s.page) {
        // Reset changes the four check boxes and leaves the chosen face alone. The registry
        // follows only if command 1 comes afterwards.
        for (int32_t c : {1004, 1005, 1006}) os_dialog_set_value(d, c, 1);
        os_dialog_set_value(d, 1008, 0);
    } else if (id == 1) {
        int32_t row = os_dialog_value(d, 1009);
        // The row can be -1 when the list is empty; the stored face is then kept.
        if (row >= 0 && row < int32_t(s.faces.size()))
            font_face_set(s.faces[std::size_t(row)], user_settings.font_proportional);
        if (s.page) {
            reg_value_set(reg_value::FontAnti, os_dialog_value(d, 1004) ? 1 : 0);
            reg_value_set(reg_value::FontShadow, os_dialog_value(d, 1005) ? 1 : 0);
            reg_value_set(reg_value::Fuchidori, os_dialog_value(d, 1006) ? 1 : 0);
            reg_value_set(reg_value::FontBold, os_dialog_value(d, 1008) ? 1 : 0);
        }
    }
}

namespace {

void selfont_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    font_page& s = *static_cast<font_page*>(d.user);
    // A right click is turned into command 2 before the page handler sees it, so both ways of
    // discarding take one path.
    if (e == os_dialog_event::right_click) {
        e = os_dialog_event::command;
        id = 2;
    }
    font_event(d, s, e, id);
    if (e == os_dialog_event::command && (id == 1 || id == 2)) os_dialog_end(d, id);
}

}  // namespace

void selfont_dialog() {
    // page stays false, so the four check boxes are neither filled nor stored and command 1000
    // does nothing. The state may live on the stack because the dialog is modal.
    font_page s;
    settings_dialog_run("SELFONT", selfont_proc, &s);
}
