// The sdl backend's dialogs: a template's record drawn with the ImGui layer as a modal window centred
// over the main window, and the file dialogs as a folder browser of the same kind.
//
// Dialog units come from the template font's metrics: a horizontal unit is a quarter of the font's
// average character width (the 52 ASCII letters), a vertical unit an eighth of its height, the font
// being the template's face at its size in points on a 96-dpi screen.
#include "platform/sdl/sdl_dialogs.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "platform/os_files.h"
#include "platform/os_font.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sjis.h"

namespace {

struct dialog_units {
    float x = 1.5f, y = 1.5f;  // pixels per unit
    float font_pixels = 12.0f;  // the template font's height
};

dialog_units units_of(const os_dialog_template& t) {
    dialog_units u;
    // Integer division drops the fraction: 9 points give 12 pixels, 10 points give 13. A size of
    // zero or less counts as 9 points.
    int32_t height = (t.font_points > 0 ? t.font_points : 9) * 96 / 72;
    u.font_pixels = float(height);
    uint32_t font = os_font_open(t.font ? t.font : "", -height, 0, os_font_pitch::any);
    if (!font) return u;
    int32_t total = 0;
    // In ASCII a small letter lies 32 above its capital, so one pass over A to Z measures all 52
    // letters.
    for (char c = 'A'; c <= 'Z'; ++c)
        total += os_font_extent(font, uint16_t(c)) + os_font_extent(font, uint16_t(c + 32));
    os_font_close(font);
    // A summed width of 312 gives 312 / 52 / 4 = 1.5 pixels per unit. With a sum of zero the
    // default stays, so controls never collapse to no width.
    if (total > 0) u.x = float(total) / 52.0f / 4.0f;
    u.y = float(height) / 8.0f;
    return u;
}

// One change the player made, applied after the frame's controls are drawn (a procedure may remove
// or add controls, which the drawing loop must not see half way).
struct player_action {
    // What id, value and text carry depends on the kind: check has 0 or 1 in value, slide the new
    // position, select a row or tab index; type has the whole new text in Shift-JIS. A right click
    // uses none of them.
    enum kind { none, press, check, slide, select, type, right_click } what = none;
    int32_t id = 0, value = 0;
    std::string text;
    player_action() = default;
    player_action(kind k, int32_t i = 0, int32_t v = 0, std::string t = {})
        : what(k), id(i), value(v), text(std::move(t)) {}
};

// Lives on the stack of sdl_dialog_loop for as long as the modal loop runs, and refers to the
// caller's dialog. The action is a single slot, cleared before the controls are drawn, so at most
// one change is applied per frame.
struct dialog_view {
    os_dialog& d;
    dialog_units u;
    int serial;
    player_action action;
};

// Shared by dialogs and file dialogs. Each opening takes a new number for its ImGui window id, so
// nested windows stay distinct and a new one inherits no state from an earlier one.
int next_serial = 1;

// Page 0 marks a control that belongs to every page; any other control shows only while its page
// is the current one.
bool on_show(const os_dialog& d, const os_control& c) { return c.visible && (c.page == 0 || c.page == d.page); }

// Draws one byte per pixel, rows packed at the picture's width: a 0 byte is black, anything else
// leaves the window's background showing.
void draw_preview(const os_dialog& d, ImVec2 origin) {
    const os_dialog_page& p = d.preview;
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.pixels.data() + std::size_t(y) * std::size_t(p.width);
        for (int32_t x = 0; x < p.width;) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            // Neighbouring black pixels become one rectangle, which keeps the draw list short: in
            // a row 1 0 0 0 1 the run starts at 1 and ends at 4, giving a single rectangle three
            // pixels wide.
            int32_t start = x;
            while (x < p.width && row[x] == 0) ++x;
            list->AddRectFilled(ImVec2(origin.x + float(start), origin.y + float(y)),
                                ImVec2(origin.x + float(x), origin.y + float(y + 1)), IM_COL32(0, 0, 0, 255));
        }
    }
}

// The procedure's picture, pixel by pixel at its point of the client area.
void draw_picture(const os_dialog& d, ImVec2 client) {
    const os_dialog_picture& p = d.picture;
    // No picture, or a buffer that is not exactly four bytes per pixel, draws nothing, so the
    // loops below cannot read past its end.
    if (p.width < 1 || p.height < 1 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height) * 4) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            // Bytes lie in the order blue, green, red. The fourth is ignored and full opacity used
            // instead, since the layer relies on everything it draws being opaque.
            const uint8_t* q = p.pixels.data() + (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4;
            float px = client.x + float(p.x + x), py = client.y + float(p.y + y);
            list->AddRectFilled(ImVec2(px, py), ImVec2(px + 1, py + 1), IM_COL32(q[2], q[1], q[0], 255));
        }
}

// A list view with columns: a table of its cells, a row chosen by a click.
void draw_list_table(dialog_view& v, os_control& c, ImVec2 size) {
    // Needs at least one column, which draw_control checks before calling. When BeginTable returns
    // false the table is not open and EndTable must not be called, hence the early return.
    if (!ImGui::BeginTable(("##list" + std::to_string(c.id)).c_str(), int(c.columns.size()),
                           ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY, size))
        return;
    // Column widths are taken as pixels; they are not scaled by the dialog units.
    for (const os_control::column& col : c.columns)
        ImGui::TableSetupColumn(sdl_imgui_text(col.title).c_str(), ImGuiTableColumnFlags_WidthFixed, float(col.width));
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        ImGui::TableNextRow();
        // The view is eaten from the front, one cell per column. With three columns "a\tb" gives
        // "a", "b" and an empty cell; cells beyond the last column are dropped. Splitting before
        // the conversion is sound because a tab byte cannot be the second byte of a Shift-JIS
        // character.
        std::string_view row = c.rows[i];
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            ImGui::TableSetColumnIndex(int(k));
            std::size_t tab = row.find('\t');
            std::string cell = sdl_imgui_text(std::string(row.substr(0, tab)));
            row = tab == std::string_view::npos ? std::string_view() : row.substr(tab + 1);
            if (k == 0) {
                // Only the first cell is selectable, but it spans all columns, so a click anywhere
                // on the row counts. The row index in the id keeps rows with equal first cells
                // apart.
                if (ImGui::Selectable((cell + "##row" + std::to_string(i)).c_str(), int32_t(i) == c.value,
                                      ImGuiSelectableFlags_SpanAllColumns))
                    v.action = {player_action::select, c.id, int32_t(i)};
            } else {
                ImGui::TextUnformatted(cell.c_str());
            }
        }
    }
    ImGui::EndTable();
}

// Draws one control and records what the player did in v.action; the control itself is left
// unchanged, and the new state shows once draw_dialog has applied the action.
void draw_control(dialog_view& v, os_control& c) {
    const dialog_units& u = v.u;
    ImVec2 at(float(c.x) * u.x, float(c.y) * u.y);
    // The minimum of 8 pixels also keeps a zero size away from ImGui, which would read it as a
    // request to size the item itself.
    ImVec2 size(std::max(float(c.width) * u.x, 8.0f), std::max(float(c.height) * u.y, 8.0f));
    // Template coordinates start inside the padding and below the title bar. At 1.5 pixels per
    // unit and a padding of 10, x = 10 lands at 15 + 10 = 25.
    ImGui::SetCursorPos(ImVec2(at.x + ImGui::GetStyle().WindowPadding.x, at.y + ImGui::GetCursorStartPos().y));
    // ImGui hides what follows "##" but hashes it into the id, so controls with the same caption,
    // or the same id on different pages, do not react to each other.
    std::string label = sdl_imgui_text(c.text) + "##" + std::to_string(c.id) + "_" + std::to_string(c.page);
    std::string text = sdl_imgui_text(c.text);
    // Has to be matched by EndDisabled at the bottom, so the cases leave with break and never with
    // return.
    ImGui::BeginDisabled(!c.enabled);
    player_action& a = v.action;
    switch (c.kind) {
        case os_control_kind::static_text:
        case os_control_kind::icon: {
            if (c.kind == os_control_kind::icon) break;
            float start = ImGui::GetCursorPosX();
            // The wrap position is a window coordinate, not a width, so the start is added.
            ImGui::PushTextWrapPos(start + size.x);
            if (c.flags & OS_CONTROL_CENTRED) {
                // Measured with wrapping, so w is the widest line. A 120-pixel text in a 200-pixel
                // control moves right by 40; the 160 pixels left still hold every line, so the
                // breaks stay where they were measured.
                float w = ImGui::CalcTextSize(text.c_str(), nullptr, false, size.x).x;
                ImGui::SetCursorPosX(start + std::max(0.0f, (size.x - w) * 0.5f));
            }
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopTextWrapPos();
            break;
        }
        case os_control_kind::link: {
            if (text.empty()) break;
            float w = ImGui::CalcTextSize(text.c_str()).x;
            if (c.flags & OS_CONTROL_CENTRED)
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (size.x - w) * 0.5f));
            // Taken before the text is submitted, because that moves the cursor on to the next
            // line and the underline needs the text's own corner.
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImGui::TextColored(ImVec4(0, 0, 1, 1), "%s", text.c_str());
            ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + ImGui::GetFontSize()),
                                                ImVec2(p.x + w, p.y + ImGui::GetFontSize()), IM_COL32(0, 0, 255, 255));
            // Refers to the last submitted item, which is still the text: a line added to the draw
            // list is not an item.
            if (ImGui::IsItemClicked(0)) a = {player_action::press, c.id};
            break;
        }
        case os_control_kind::edit: {
            char buffer[4096];
            // Refilled from the dialog's text each frame, so a change made by the procedure shows
            // up. At most 4095 bytes of UTF-8 fit; the rest is cut off.
            std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
            ImGui::SetNextItemWidth(size.x);
            // The id leaves out the caption on purpose: for an edit box that is the typed text,
            // and an id that changed with each keystroke would lose the focus.
            if (ImGui::InputText(("##" + std::to_string(c.id)).c_str(), buffer, sizeof buffer))
                a = {player_action::type, c.id, 0, utf8_to_sjis(buffer)};
            break;
        }
        case os_control_kind::check: {
            bool on = c.value != 0;
            if (ImGui::Checkbox(label.c_str(), &on)) a = {player_action::check, c.id, on ? 1 : 0};
            break;
        }
        case os_control_kind::radio:
            // A radio button reports a press, like a push button, and not a value; which one of
            // its group is on is not decided here.
            if (ImGui::RadioButton(label.c_str(), c.value != 0)) a = {player_action::press, c.id};
            break;
        case os_control_kind::button:
            if (ImGui::Button(label.c_str(), size)) a = {player_action::press, c.id};
            break;
        case os_control_kind::trackbar: {
            // The slider writes into a copy; the new position reaches the dialog only through the
            // action.
            int value = c.value;
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::SliderInt(("##" + std::to_string(c.id) + "_" + std::to_string(c.page)).c_str(), &value, c.low,
                                 c.high))
                a = {player_action::slide, c.id, value};
            break;
        }
        case os_control_kind::list_view:
            // A list view without columns has no table to draw and is shown as a drop-down like a
            // combo box.
            if (!c.columns.empty()) {
                draw_list_table(v, c, size);
                break;
            }
            [[fallthrough]];
        case os_control_kind::combo: {
            // A value of -1, or one past the last row, means no selection and shows an empty box
            // instead of indexing outside the rows.
            std::string current = c.value >= 0 && c.value < int32_t(c.rows.size())
                                      ? sdl_imgui_text(c.rows[std::size_t(c.value)])
                                      : std::string();
            ImGui::SetNextItemWidth(size.x);
            // EndCombo belongs only to a list that is open, so it stays inside this branch.
            if (ImGui::BeginCombo(("##" + std::to_string(c.id)).c_str(), current.c_str())) {
                for (std::size_t i = 0; i < c.rows.size(); ++i)
                    if (ImGui::Selectable((sdl_imgui_text(c.rows[i]) + "##" + std::to_string(i)).c_str(),
                                          int32_t(i) == c.value))
                        a = {player_action::select, c.id, int32_t(i)};
                ImGui::EndCombo();
            }
            break;
        }
        case os_control_kind::tab:
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                if (i) ImGui::SameLine();
                // Push and pop of the colour must both see the same answer. They do, because a
                // click only records an action and c.value does not change inside the loop.
                bool current = int32_t(i) == c.value;
                if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
                if (ImGui::Button((sdl_imgui_text(c.rows[i]) + "##tab" + std::to_string(i)).c_str()))
                    a = {player_action::select, c.id, int32_t(i)};
                if (current) ImGui::PopStyleColor();
            }
            break;
        case os_control_kind::preview: draw_preview(v.d, ImGui::GetCursorScreenPos()); break;
    }
    ImGui::EndDisabled();
}

// The control Enter presses: the first default button showing on the current page, or id 1 when
// there is none.
int32_t default_button(const os_dialog& d) {
    for (const os_control& c : d.controls)
        if (c.kind == os_control_kind::button && (c.flags & OS_CONTROL_DEFAULT) && on_show(d, c)) return c.id;
    return 1;
}

// Runs one frame of the dialog: tick, draw, then apply the one recorded action. Returns false once
// the dialog has ended, which makes the modal loop drop the view.
bool draw_dialog(dialog_view& v, bool top) {
    os_dialog& d = v.d;
    // The tick comes before anything is drawn and may end the dialog; returning then leaves no
    // ImGui window begun without its End.
    os_dialog_tick(d);
    if (d.ended) return false;
    ImGuiIO& io = ImGui::GetIO();
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    // A dialog with another view above it is still drawn but takes no input.
    if (!top) flags |= ImGuiWindowFlags_NoInputs;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The template's size covers the client area only, so padding on both sides and the title bar
    // are added. At 1.5 pixels per unit, 200 by 100 units with padding 10 and 8 and a 20-pixel
    // title bar make 320 by 186.
    ImVec2 size(float(d.source->width) * v.u.x + 2 * style.WindowPadding.x,
                float(d.source->height) * v.u.y + 2 * style.WindowPadding.y + ImGui::GetFrameHeight());
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    if (top) ImGui::SetNextWindowFocus();
    // Only the part from "###" on forms the window's id, so the procedure can change the caption
    // without ImGui taking it for a new window.
    std::string title = sdl_imgui_text(d.caption) + "###dialog" + std::to_string(v.serial);
    ImGui::Begin(title.c_str(), nullptr, flags);
    // The controls' texts at the template font's height, which the units were measured from (the
    // dialogs' own font of the atlas, else the layer's font scaled), and frames no taller than that
    // with a pixel to spare above and below, so a row of check boxes keeps to its rows.
    ImFont* font = sdl_imgui_dialog_font();
    // The atlas font is used only at an exact match, which needs no scaling. Otherwise the layer's
    // 14-pixel font is stretched: a 12-point template is 16 pixels high, a scale of 16 / 14.
    bool own_font = font && font->FontSize == v.u.font_pixels;
    if (own_font)
        ImGui::PushFont(font);
    else
        ImGui::SetWindowFontScale(v.u.font_pixels / ImGui::GetFont()->FontSize);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
    // Without this, the last frame's action would be applied again.
    v.action = {};
    for (std::size_t i = 0; i < d.controls.size(); ++i)
        if (on_show(d, d.controls[i])) draw_control(v, d.controls[i]);
    draw_picture(d, ImVec2(ImGui::GetWindowPos().x + style.WindowPadding.x,
                           ImGui::GetWindowPos().y + ImGui::GetFrameHeight() + style.WindowPadding.y));
    ImGui::PopStyleVar();
    if (own_font) ImGui::PopFont();
    // A control's own action goes first, so Enter on a focused button presses that button and not
    // the default one as well.
    if (top && v.action.what == player_action::none) {
        if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && ImGui::IsMouseClicked(1))
            v.action = {player_action::right_click};
        else if (!ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))
            v.action = {player_action::press, default_button(d)};
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            v.action = {player_action::press, 2};
    }
    ImGui::End();
    const player_action a = v.action;
    switch (a.what) {
        case player_action::press: os_dialog_press(d, a.id); break;
        case player_action::check: os_dialog_set_check(d, a.id, a.value); break;
        case player_action::slide: os_dialog_slide(d, a.id, a.value); break;
        case player_action::select: os_dialog_select(d, a.id, a.value); break;
        case player_action::type: os_dialog_type(d, a.id, a.text); break;
        case player_action::right_click: os_dialog_right_click(d); break;
        case player_action::none: break;
    }
    // Asked again because the action just applied may have ended the dialog.
    return !d.ended;
}

// ---- The file dialogs ----

struct file_view {
    // A reference to the caller's request, which outlives the view because sdl_file_dialog returns
    // only after the modal loop.
    const os_file_dialog_request& r;
    std::string folder;  // engine path
    std::string name;    // UTF-8, the name box
    std::vector<os_folder_entry> entries;
    bool asking = false;  // the overwrite question is up
    std::string chosen;
    // done ends the loop and ok tells a choice from a cancel: done without ok means the player
    // backed out.
    bool done = false, ok = false;
    int serial;
};

// Only patterns starting with "*." filter; others let every name through. "*.sav" becomes ".sav"
// and is compared with the name's tail. The size check keeps substr in range for names shorter
// than the extension.
bool matches(const std::string& name, const std::string& pattern) {
    if (pattern.size() < 2 || pattern.compare(0, 2, "*.") != 0) return true;
    std::string ext = pattern.substr(1);
    return name.size() >= ext.size() && sjis_iequal(std::string_view(name).substr(name.size() - ext.size()), ext);
}

// Must follow every change of folder. Folders skip the filter so the player can still walk through
// them; an empty folder path is read as the current one.
void list_folder(file_view& f) {
    f.entries.clear();
    for (os_folder_entry& e : os_list_folder(f.folder.empty() ? "." : f.folder))
        if (!e.hidden && (e.is_folder || matches(e.name, f.r.filter_pattern))) f.entries.push_back(std::move(e));
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

// Runs one frame of the browser and returns true while it should stay up. Clicks and keys are only
// collected while drawing and acted on after End.
bool draw_file_dialog(file_view& f, bool top) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings;
    if (!top) flags |= ImGuiWindowFlags_NoInputs;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // 480 by 360 at most, with 20 pixels to spare on a smaller display: 320 pixels across give a
    // window of 300.
    ImGui::SetNextWindowSize(ImVec2(std::min(io.DisplaySize.x - 20, 480.0f), std::min(io.DisplaySize.y - 20, 360.0f)));
    if (top) ImGui::SetNextWindowFocus();
    std::string title = sdl_imgui_text(f.r.title) + "###file" + std::to_string(f.serial);
    ImGui::Begin(title.c_str(), nullptr, flags);
    ImGui::TextUnformatted(sdl_imgui_text(f.folder).c_str());
    // The overwrite question takes the place of the list in the same window. "No" returns to the
    // list with the name box untouched; End must be called on this early return too.
    if (f.asking) {
        ImGui::TextUnformatted(sdl_imgui_text(f.chosen + " は既に存在します。\n上書きしますか?").c_str());
        if (ImGui::Button("はい")) f.done = f.ok = true;
        ImGui::SameLine();
        if (ImGui::Button("いいえ")) f.asking = false;
        ImGui::End();
        return !f.done;
    }
    // Only noted here and applied after the loop, since list_folder refills the entries the loop
    // is walking over.
    std::string enter_folder;
    // A negative height means all but that much: three lines stay free below for the name box, the
    // filter's name and the buttons.
    ImGui::BeginChild("##entries", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * 3));
    if (ImGui::Selectable("..")) enter_folder = "..";
    for (const os_folder_entry& e : f.entries) {
        std::string shown = sdl_imgui_text(e.name) + (e.is_folder ? "\\" : "");
        if (ImGui::Selectable(shown.c_str())) {
            if (e.is_folder)
                enter_folder = e.name;
            else
                f.name = sdl_imgui_text(e.name);
        }
    }
    ImGui::EndChild();
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", f.name.c_str());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputText("##name", buffer, sizeof buffer)) f.name = buffer;
    ImGui::TextUnformatted(sdl_imgui_text(f.r.filter_name).c_str());
    bool ok = ImGui::Button("OK", ImVec2(88, 0));
    ImGui::SameLine();
    bool cancel = ImGui::Button("キャンセル", ImVec2(88, 0));
    if (top && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) cancel = true;
    if (top && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) ok = true;
    ImGui::End();
    // Entering a folder wins over cancel, and cancel over OK, when several happen in one frame.
    if (!enter_folder.empty()) {
        if (enter_folder == "..") {
            // The full path is needed first, as an empty or relative folder may have no parent in
            // its text. Then "/a/b" is cut to "/a", while "/a" and a path without a slash become
            // "/".
            std::string real = os_real_path(f.folder.empty() ? "." : f.folder);
            std::size_t cut = real.find_last_of('/');
            f.folder = cut == std::string::npos || cut == 0 ? "/" : real.substr(0, cut);
        } else {
            f.folder = joined(f.folder, enter_folder);
        }
        list_folder(f);
    } else if (cancel) {
        // OK with an empty name matches no branch, so the dialog simply stays open.
        f.done = true;
    } else if (ok && !f.name.empty()) {
        // A copy of the request pointing at the folder browsed to, so the name is resolved there
        // and not in the folder the dialog began with.
        os_file_dialog_request here = f.r;
        here.folder = f.folder;
        f.chosen = os_file_dialog_path(here, utf8_to_sjis(f.name));
        // Only saving over an existing file asks first; when opening, the path is returned without
        // a check that the file exists.
        if (f.r.save && os_is_file(f.chosen))
            f.asking = true;
        else
            f.done = f.ok = true;
    }
    return !f.done;
}

}  // namespace

void sdl_dialog_loop(os_dialog& d) {
    dialog_view v{d, units_of(*d.source), next_serial++, {}};
    // When no view can be shown, for example while the main window is hidden, the dialog is
    // answered with its default command so it does not wait for a player who cannot see it.
    if (!sdl_imgui_run_modal([&](bool top) { return draw_dialog(v, top); })) os_dialog_press(d, d.default_command);
}

// An empty result means either a cancel or that no dialog could be shown. failed is written only
// in the second case, so the caller has to set it to false beforehand.
std::optional<std::string> sdl_file_dialog(const os_file_dialog_request& r, bool* failed) {
    file_view f{r, r.folder, sdl_imgui_text(r.suggested_name), {}, false, {}, false, false, next_serial++};
    // A starting folder that does not exist is replaced by the current one, so the list opens
    // somewhere real.
    if (!os_is_folder(f.folder.empty() ? "." : f.folder)) f.folder = os_current_folder();
    list_folder(f);
    if (!sdl_imgui_run_modal([&](bool top) { return draw_file_dialog(f, top); })) {
        *failed = true;
        return std::nullopt;
    }
    // Also reached when a quit message ended the loop: ok is then still false and it counts as a
    // cancel.
    if (!f.ok) return std::nullopt;
    return f.chosen;
}
