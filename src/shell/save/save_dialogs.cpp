/*
 * Lets the player choose a save file, by name in the common file dialogs or by slot in the
 * LOADSAVE list. The by-name calls share save_name_dialog, which carries the folder from one use
 * to the next; a load is then only staged and flagged, while a save writes the last snapshot at
 * once. LOADSAVE itself just returns a slot code. Its timer watches the selected row and keeps the
 * texts, OK button, choice and preview in step with it. loadsave_row_code and loadsave_page_rows
 * have to agree row by row, or the list would show one slot and return another.
 */
#include "shell/save/save_dialogs.h"

#include <algorithm>
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/diag/format_text.h"
#include "core/diag/main_window.h"
#include "core/vm/stop_code.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "resources/dialog_templates.h"
#include "shell/dialogs/screen_capture.h"
#include "shell/save/save_file.h"
#include "shell/save/save_slots.h"

using namespace builtins;

namespace {

constexpr std::size_t path_size = 260;
// One page step past 1001, so base / 100 - 1 gives tab 10 for it, just as it gives tabs 0 to 9 for
// the bases 101 to 1001.
constexpr int32_t auto_quick_base = 1101;
constexpr int32_t page_count = 10;
constexpr uint32_t loadsave_timer = 0x10003;
constexpr int32_t list_id = 1010;
constexpr int32_t preview_x = 10, preview_y = 202;

std::string name_folder;

// The state of the LOADSAVE dialog while it is up.
struct loadsave_state {
    bool load_mode = false;
    // The slot whose row gets the NEW mark on the numbered pages.
    int32_t new_code = -1;
    int32_t base = 101;
    int32_t shown_code = -2;  // the row's code at the last tick (-2: none yet)
    // What the dialog returns; -1 while there is nothing OK could take.
    int32_t choice = -1;
};

// The cells of a row, split at "\t".
std::vector<std::string> cells_of(std::string_view row) {
    // Empty cells are kept and n tabs make n + 1 cells, so the blank row of four tabs gives five
    // empty ones.
    std::vector<std::string> out;
    for (;;) {
        std::size_t tab = row.find('\t');
        out.emplace_back(row.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        row.remove_prefix(tab + 1);
    }
}

// The title's chapter and comment: the parts before and after its first "∵"; without one, all of
// it is the comment.
std::string slot_row(const std::string& label, int32_t code, bool is_new) {
    // The five cells follow the list's columns, and selection_tick reads cells 1 to 3 back by
    // index, so their order has to stay.
    std::string title = slot_title_read(code), chapter, comment = title;
    const std::string mark = "∵";
    // A plain byte search could match the second byte of one Shift JIS character together with the
    // first byte of the next.
    if (std::size_t at = sjis_find(title, mark); at != std::string::npos) {
        chapter = title.substr(0, at);
        comment = title.substr(at + mark.size());
    }
    return label + "\t" + chapter + "\t" + comment + "\t" + slot_date_read(code) + "\t" + (is_new ? "NEW" : "");
}

// A refill leaves no row selected, so the next tick withdraws the OK button and preview of the old
// page's row.
void fill_page(os_dialog& d, loadsave_state& s) {
    os_dialog_set_rows(d, list_id, loadsave_page_rows(s.base, s.new_code));
    os_dialog_set_value(d, list_id, -1);
}

void drop_preview(os_dialog& d) { d.picture = {}; }

void load_preview(os_dialog& d, int32_t code) {
    stored_thumbnail t = slot_thumbnail(code);
    d.picture = {preview_x, preview_y, t.w, t.h, std::move(t.pixels)};
}

// The timer's look at the selected row: the statics, the OK button, the choice and the preview.
void selection_tick(os_dialog& d, loadsave_state& s) {
    int32_t row = os_dialog_value(d, list_id);
    int32_t code = row < 0 ? -1 : loadsave_row_code(s.base, row);
    // -2 stands for no row, -3 for a row without a slot, anything else is the code. The same row
    // on another page has another code, so a page change is noticed as well.
    int32_t key = row < 0 ? -2 : code == -1 ? -3 : code;
    if (key == s.shown_code) return;
    s.shown_code = key;
    drop_preview(d);
    // OK and the choice are withdrawn first and given back only to a row that qualifies below.
    os_dialog_enable(d, 1, false);
    s.choice = -1;
    if (row < 0) {
        os_dialog_set_text(d, 1049, "");
        os_dialog_set_text(d, 1050, "");
    } else {
        const os_control* list = os_dialog_control(d, list_id);
        std::vector<std::string> cells = cells_of(list && row < int32_t(list->rows.size()) ? list->rows[row] : "");
        // Padding to five keeps the indexes below in range even when the list or the row isn't
        // found.
        cells.resize(5);
        os_dialog_set_text(d, 1057, cells[1]);
        os_dialog_set_text(d, 1050, cells[2]);
        os_dialog_set_text(d, 1049, cells[3]);
        // A save may go to any row with a code; a load also needs a date in the row.
        if (code != -1 && (!s.load_mode || !cells[3].empty())) {
            os_dialog_enable(d, 1, true);
            s.choice = code;
            load_preview(d, code);
        }
    }
    os_dialog_repaint(d);
}

// The page is stored on cancel too, so the next dialog opens where this one was left.
void loadsave_end(os_dialog& d, loadsave_state& s, bool ok) {
    os_dialog_kill_timer(d, loadsave_timer);
    if (!ok) s.choice = -1;
    os_dialog_end(d, ok ? 1 : 2);
    reg_value_set(reg_value::LOADSAVEDLG_NumBase, s.base);
}

void loadsave_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t value) {
    loadsave_state& s = *static_cast<loadsave_state*>(d.user);
    switch (e) {
        case os_dialog_event::init: {
            s.base = loadsave_first_base(reg_value_int(reg_value::LOADSAVEDLG_NumBase), s.load_mode);
            std::vector<std::string> tabs;
            for (int32_t k = 1; k <= page_count; ++k) tabs.push_back(format_text("Page %d", k));
            if (s.load_mode) tabs.emplace_back("Auto / Quick");
            os_dialog_set_rows(d, 1048, tabs);
            os_dialog_set_value(d, 1048, s.base / 100 - 1);
            // The list fills the tab's display area.
            os_control list;
            list.id = list_id;
            list.kind = os_control_kind::list_view;
            if (const os_control* tab = os_dialog_control(d, 1048)) {
                list.x = int16_t(tab->x + 4);
                list.y = int16_t(tab->y + 14);
                list.width = int16_t(tab->width - 8);
                list.height = int16_t(tab->height - 18);
            }
            list.columns = {{"No", 40}, {"章題", 160}, {"コメント", 240}, {"日時", 120}, {"NEW", 40}};
            // fill_page reaches the list by its id, so the list has to be added before it.
            os_dialog_add(d, std::move(list));
            fill_page(d, s);
            d.caption = s.load_mode ? "データのロード" : "データのセーブ";
            os_dialog_set_text(d, 1052, s.load_mode ? "ロードするデータを選択してください" : "セーブする場所を選択してください");
            os_dialog_set_text(d, 1, s.load_mode ? "ロード" : "セーブ");
            // OK stays off until a tick finds a row it can take.
            os_dialog_enable(d, 1, false);
            for (int32_t text_id : {1049, 1050, 1057}) os_dialog_set_text(d, text_id, "");
            os_dialog_remove(d, 1051);
            os_dialog_set_timer(d, loadsave_timer, 20);
            break;
        }
        case os_dialog_event::tab:
            if (id == 1048) {
                // The inverse of base / 100 - 1: tab 0 gives 101, tab 3 gives 401, tab 10 gives
                // 1101.
                s.base = value * 100 + 101;
                fill_page(d, s);
            }
            break;
        case os_dialog_event::timer:
            if (uint32_t(id) == loadsave_timer) selection_tick(d, s);
            break;
        case os_dialog_event::command:
            // OK takes a choice only: a disabled OK (an empty slot in load mode) ends nothing.
            if (id == 1 && s.choice != -1)
                loadsave_end(d, s, true);
            else if (id == 2)
                loadsave_end(d, s, false);
            break;
        case os_dialog_event::right_click: loadsave_end(d, s, false); break;
        default: break;
    }
}

// Scripts get 0 for success and -1 otherwise, the reverse of what load_by_name and save_as return.
int b_load_by_name_call(const builtin_call&) { return result(load_by_name() != 0 ? 0 : -1); }
int b_save_by_name_call(const builtin_call&) { return result(save_as() != 0 ? 0 : -1); }
int b_loadsave_dialog(const builtin_call& call) {
    return result(loadsave_dialog(arg_int(call, 1) != 0, arg_int(call, 2)));
}

constexpr std::array table = {
    builtin("load_by_name_call", b_load_by_name_call),
    builtin("save_by_name_call", b_save_by_name_call),
    builtin("loadsave_dialog", b_loadsave_dialog),
};
static_assert(names_unique(table));

}  // namespace

std::string& save_name_folder() { return name_folder; }

std::string save_name_sanitize(std::string_view name) { return file_name_full_width(name); }

std::string save_name_default(std::string_view title) {
    // Without the mark the find gives npos, and the minimum then keeps the whole title.
    std::string_view head = title.substr(0, std::min(title.size(), sjis_find(title, "㊥")));
    os_local_time t = os_now();
    std::string stamp = format_text("（%02d年%02d月%02d日 %02d時%02d分）.sav", t.year % 100, t.month, t.day, t.hour,
                                    t.minute);
    // The title is made a file name first, so its growth never cuts the stamp.
    std::string name = save_name_sanitize(head);
    // In Shift JIS the stamp is 29 bytes long, which leaves 230 of the 259 for the name.
    return std::string(sjis_cut(name, path_size - 1 - stamp.size())) + stamp;
}

std::optional<std::string> save_name_dialog(bool save, std::string_view title) {
    // Applies while no folder is kept yet. A cancelled dialog leaves the folder as it is.
    if (name_folder.empty()) name_folder = os_current_folder() + "\\savedata";
    std::string suggested = save ? save_name_default(title) : std::string();
    std::optional<std::string> path =
        file_name_dialog(save, save ? "データに名前を指定してセーブ" : "データの名前を指定してロード", name_folder,
                         "ゲームデータ (*.sav)", "*.sav", "sav", suggested);
    if (path) name_folder = sjis_cut(file_folder_of(*path), path_size - 1);
    return path;
}

int load_by_name() {
    std::optional<std::string> path = save_name_dialog(false, save_header_title());
    // A cancelled dialog, an unreadable file and a refused one all end here with load_pending
    // untouched. A good file stays staged until save_file_read commits it.
    if (!path || save_file_stage(*path) != save_stage_result::staged) return 0;
    set_stop_code(stop_load);
    save_state.load_pending = 1;
    return -1;
}

int save_as() {
    std::optional<std::string> path = save_name_dialog(true, save_header_title());
    if (!path) return 0;
    bool written = save_file_write(*path);
    // Once a path was chosen, a waiting load request is dropped whether or not the write worked.
    save_state.load_pending = 0;
    return written ? -1 : 0;
}

// Only the start of a page passes: 301 does, 350 fails the remainder test, and 1101 in save mode
// falls back to 101.
int32_t loadsave_first_base(int32_t stored, bool load_mode) {
    if (stored == auto_quick_base) return load_mode ? stored : 101;
    if (stored >= 101 && stored <= 1001 && stored % 100 == 1) return stored;
    return 101;
}

// On the Auto / Quick page row 0 gives 10001, row 1 gives -1 and rows 2 to 9 give 10003 to 10010.
int32_t loadsave_row_code(int32_t base, int32_t row) {
    if (row < 0 || row > 9) return -1;
    if (base < auto_quick_base) return base + row;
    if (row == 0) return 10001;
    if (row == 1) return -1;
    return 10001 + row;
}

std::vector<std::string> loadsave_page_rows(int32_t base, int32_t new_code) {
    std::vector<std::string> rows;
    if (base < auto_quick_base) {
        // Labels count on across the pages: base 201 starts at 20 - 9 = 11, and base 1001 runs
        // from 91 to 100.
        for (int32_t row = 0; row < 10; ++row)
            rows.push_back(slot_row(format_text("%3d", base / 10 - 9 + row), base + row, base + row == new_code));
        return rows;
    }
    rows.push_back(slot_row("Auto", 10001, !slot_title_read(10001).empty()));
    rows.emplace_back("\t\t\t\t");
    // k lands in row k + 1, so 10002 + k here is the 10001 + row of loadsave_row_code.
    for (int32_t k = 1; k <= 8; ++k)
        rows.push_back(slot_row(format_text("Q %02d", k), 10002 + k, k == 1 && !slot_date_read(10003).empty()));
    return rows;
}

int32_t loadsave_dialog(bool load_mode, int32_t new_code) {
    // Lives on this stack frame while the dialog runs; loadsave_proc reaches it through d.user and
    // leaves the choice in it.
    loadsave_state s;
    s.load_mode = load_mode;
    s.new_code = new_code;
    os_dialog_run(main_window(), *dialog_template("LOADSAVE"), loadsave_proc, &s, 2);
    return s.choice;
}

std::span<const builtin_entry> save_dialog_builtins() { return table; }

void save_dialogs_state_clear() { name_folder.clear(); }
