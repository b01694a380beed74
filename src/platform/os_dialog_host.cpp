// The dialog host's common part: the record built from a template, the control operations the
// procedures use, and the player's changes the backends hand in.
#include <algorithm>

#include "platform/os_backend.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_input.h"
#include "platform/sjis.h"

namespace {

// A control the player can reach: present, shown, enabled and on no hidden page.
os_control* reachable(os_dialog& d, int32_t id) {
    // The player reaches the page on show, whatever page the scope narrows lookups to, so the
    // scope is set aside for the search and then put back.
    int32_t scope = d.scope;
    d.scope = -1;
    os_control* c = os_dialog_control(d, id);
    d.scope = scope;
    return c && c->visible && c->enabled ? c : nullptr;
}

// A scope of 0 or more admits that page's controls alone (0: the dialog's own); a negative one
// admits the dialog's own and the shown page's. So pages may share ids: with page 2 showing, an id
// on pages 1 and 2 finds the one on page 2.
bool in_scope(const os_dialog& d, const os_control& c) {
    if (d.scope >= 0) return c.page == d.scope;
    return c.page == 0 || c.page == d.page;
}

// The procedure may add or remove controls, which moves them in memory, so a control pointer taken
// before this call must not be used after it.
void tell(os_dialog& d, os_dialog_event event, int32_t id, int32_t value) {
    if (d.proc && !d.ended) d.proc(d, event, id, value);
}

void add_controls(std::vector<os_control>& out, const os_dialog_template& t, int32_t page, int16_t dx, int16_t dy) {
    int32_t group = 0;
    const std::size_t first = out.size();
    for (std::size_t i = 0; i < t.control_count; ++i) {
        const os_control_template& c = t.controls[i];
        os_control live;
        live.id = c.id;
        live.kind = c.kind;
        live.text = c.text ? c.text : "";
        live.x = int16_t(c.x + dx);
        live.y = int16_t(c.y + dy);
        live.page = page;
        live.width = c.width;
        live.height = c.height;
        live.flags = c.flags;
        if (c.kind == os_control_kind::radio) {
            // Adjacent radios share a group until the flag starts another. Its number is the index
            // of its first radio in the whole list, so two pages cannot share one: on a page
            // starting at index 10, radios at 2 and 3 both get 12.
            bool starts = (c.flags & OS_CONTROL_GROUP) || i == 0 || t.controls[i - 1].kind != os_control_kind::radio;
            if (starts) group = int32_t(first + i);
            live.group = group;
        }
        // No row is chosen yet; 0 would be the first row.
        if (c.kind == os_control_kind::list_view || c.kind == os_control_kind::combo) live.value = -1;
        out.push_back(std::move(live));
    }
}

// The dialog's controls, then each page's, moved into the tab control's display area.
std::vector<os_control> controls_of(const os_dialog_template& t) {
    std::vector<os_control> out;
    add_controls(out, t, 0, 0, 0);
    const os_control_template* tab = nullptr;
    for (std::size_t i = 0; i < t.control_count; ++i)
        if (t.controls[i].kind == os_control_kind::tab) tab = &t.controls[i];
    for (std::size_t k = 0; k < t.page_count; ++k) {
        // Page coordinates count from the display area: with the tab control at 10, 20, a page
        // control at 5, 5 lands at 19, 39.
        int16_t dx = tab ? int16_t(tab->x + 4) : 0, dy = tab ? int16_t(tab->y + 14) : 0;
        add_controls(out, *t.pages[k].page, int32_t(k + 1), dx, dy);
    }
    for (os_control& c : out)
        if (c.kind == os_control_kind::tab && t.page_count) {
            for (std::size_t k = 0; k < t.page_count; ++k) c.rows.emplace_back(t.pages[k].tab);
            break;
        }
    return out;
}

}  // namespace

// Runs the procedure's init, then the backend's loop, and returns what os_dialog_end was given.
// The record lives on this call's stack, so no pointer to it or its controls may be kept
// afterwards.
int32_t os_dialog_run(os_window owner, const os_dialog_template& t, os_dialog_proc proc, void* user,
                      int32_t default_command) {
    os_dialog d;
    d.source = &t;
    d.owner = owner;
    d.caption = t.caption ? t.caption : "";
    d.controls = controls_of(t);
    d.page = t.page_count ? 1 : 0;
    d.proc = proc;
    d.user = user;
    d.default_command = default_command;
    for (const os_control& c : d.controls)
        if (c.kind == os_control_kind::preview) {
            d.preview.width = c.width;
            d.preview.height = c.height;
            d.preview.pixels.assign(std::size_t(c.width) * std::size_t(c.height), 255);
        }
    // The pointer is set free for the dialog, as for a box.
    os_mouse_capture(false);
    os_mouse_clip(nullptr);
    // Text-entry controls have the input method on while the dialog is up.
    for (const os_control& c : d.controls)
        if (c.kind == os_control_kind::edit && !d.ime_on) {
            os_ime_enable(true);
            // Keeps the switch to one call however many edit controls there are, and tells the end
            // of the run whether to switch off again.
            d.ime_on = true;
        }
    tell(d, os_dialog_event::init, 0, 0);
    const os_backend* backend = os_backend_active();
    // The procedure may have ended the dialog during init; its result then stands and no loop
    // runs.
    if (!d.ended) {
        if (backend && backend->dialog_loop)
            backend->dialog_loop(d);
        else
            os_dialog_press(d, d.default_command);
    }
    // A procedure that ignores its default command still ends: with that command as its value.
    if (!d.ended) os_dialog_end(d, d.default_command);
    if (d.ime_on) os_ime_enable(false);
    return d.result;
}

// Finds the first match in scope, hidden and disabled controls included. The pointer holds until a
// control is added or removed.
os_control* os_dialog_control(os_dialog& d, int32_t id) {
    for (os_control& c : d.controls)
        if (c.id == id && in_scope(d, c)) return &c;
    return nullptr;
}

// The control joins the dialog itself, whatever page it names, so it stays through page changes. A
// radio keeps the group it came with, which must equal its fellows' to be cleared with them. The
// reference holds until the next add or removal.
os_control& os_dialog_add(os_dialog& d, os_control control) {
    control.page = 0;
    if (control.kind == os_control_kind::list_view || control.kind == os_control_kind::combo) control.value = -1;
    d.controls.push_back(std::move(control));
    return d.controls.back();
}

// The first result stands and later calls change nothing. This only sets the mark: the procedure
// that called it runs on until it returns.
void os_dialog_end(os_dialog& d, int32_t result) {
    if (d.ended) return;
    d.ended = true;
    d.result = result;
}

// Takes out every match in scope, not just the first. Radio groups are stored numbers, so they
// stay valid though the indices shift.
void os_dialog_remove(os_dialog& d, int32_t id) {
    std::erase_if(d.controls, [&](const os_control& c) { return c.id == id && in_scope(d, c); });
}

void os_dialog_show(os_dialog& d, int32_t id, bool visible) {
    if (os_control* c = os_dialog_control(d, id)) c->visible = visible;
}

void os_dialog_enable(os_dialog& d, int32_t id, bool enabled) {
    if (os_control* c = os_dialog_control(d, id)) c->enabled = enabled;
}

void os_dialog_set_text(os_dialog& d, int32_t id, std::string_view text) {
    if (os_control* c = os_dialog_control(d, id)) c->text = std::string(text);
}

std::string os_dialog_text(os_dialog& d, int32_t id, std::size_t size) {
    os_control* c = os_dialog_control(d, id);
    // A size of 0 must leave here, as size - 1 would wrap to the largest value. A size of 9 keeps
    // at most 8 bytes.
    if (!c || size == 0) return {};
    return std::string(sjis_cut(c->text, size - 1));
}

void os_dialog_set_value(os_dialog& d, int32_t id, int32_t value) {
    os_control* c = os_dialog_control(d, id);
    if (!c) return;
    // std::clamp needs its bounds in order; a control added with high below low takes low as its
    // only value.
    if (c->kind == os_control_kind::trackbar) value = std::clamp(value, c->low, std::max(c->low, c->high));
    // Ticking must clear the rest of the group. Setting 0 clears this radio alone and may leave
    // the group with none ticked.
    if (c->kind == os_control_kind::radio && value) {
        os_dialog_tick_radio(d, id);
        return;
    }
    c->value = value;
}

int32_t os_dialog_value(os_dialog& d, int32_t id) {
    os_control* c = os_dialog_control(d, id);
    return c ? c->value : 0;
}

void os_dialog_tick_radio(os_dialog& d, int32_t id) {
    os_control* c = os_dialog_control(d, id);
    if (!c || c->kind != os_control_kind::radio) return;
    int32_t group = c->group;
    // This clears the chosen radio too, so its 1 is set after the loop.
    for (os_control& other : d.controls)
        if (other.kind == os_control_kind::radio && other.group == group) other.value = 0;
    c->value = 1;
}

void os_dialog_set_range(os_dialog& d, int32_t id, int32_t low, int32_t high) {
    os_control* c = os_dialog_control(d, id);
    if (!c) return;
    c->low = low;
    c->high = std::max(low, high);
    // A value outside the new range moves to its nearer end: 80 under 0 to 50 becomes 50.
    c->value = std::clamp(c->value, c->low, c->high);
}

void os_dialog_set_rows(os_dialog& d, int32_t id, std::vector<std::string> rows) {
    os_control* c = os_dialog_control(d, id);
    if (!c) return;
    c->rows = std::move(rows);
    // A chosen row past the new end falls back to the first, so row 4 of 3 rows becomes 0. One
    // still in range keeps its number even if its text differs, and -1 stays.
    if (c->value >= int32_t(c->rows.size())) c->value = c->rows.empty() ? -1 : 0;
}

void os_dialog_set_timer(os_dialog& d, uint32_t id, uint32_t ms) {
    // An id has one timer at most; setting it again restarts the wait.
    os_dialog_kill_timer(d, id);
    d.timers.push_back({id, ms, os_time_ms() + ms});
}

void os_dialog_kill_timer(os_dialog& d, uint32_t id) {
    std::erase_if(d.timers, [&](const os_dialog_timer& t) { return t.id == id; });
}

void os_dialog_repaint(os_dialog& d) {
    for (const os_control& c : d.controls)
        if (c.kind == os_control_kind::preview) {
            std::fill(d.preview.pixels.begin(), d.preview.pixels.end(), uint8_t(255));
            tell(d, os_dialog_event::paint, c.id, 0);
            // Leaving at once also keeps the loop from walking a list the procedure may have
            // changed.
            return;
        }
}

void os_dialog_press(os_dialog& d, int32_t id) {
    os_control* c = reachable(d, id);
    if (!c) {
        // OK and Cancel stand for the dialog's own keys (Return, Escape) even without a button.
        if (id == 1 || id == 2) tell(d, os_dialog_event::command, id, 0);
        return;
    }
    // The new state is stored before the event, so the procedure already reads it. Kinds not named
    // here send no command.
    switch (c->kind) {
        case os_control_kind::check: c->value = c->value ? 0 : 1; break;
        case os_control_kind::radio: os_dialog_tick_radio(d, id); break;
        case os_control_kind::button:
        case os_control_kind::link: break;
        default: return;
    }
    tell(d, os_dialog_event::command, id, 0);
}

// Sets a state where os_dialog_press toggles it, and tells the procedure even when nothing
// changed. Switching a radio off is ignored.
void os_dialog_set_check(os_dialog& d, int32_t id, int32_t on) {
    os_control* c = reachable(d, id);
    if (!c) return;
    if (c->kind == os_control_kind::check) {
        c->value = on ? 1 : 0;
        tell(d, os_dialog_event::command, id, 0);
    } else if (c->kind == os_control_kind::radio && on) {
        os_dialog_press(d, id);
    }
}

void os_dialog_slide(os_dialog& d, int32_t id, int32_t value) {
    os_control* c = reachable(d, id);
    if (!c || c->kind != os_control_kind::trackbar) return;
    // The event carries the clamped value: 120 on a range of 0 to 100 is told as 100.
    c->value = std::clamp(value, c->low, c->high);
    tell(d, os_dialog_event::command, id, c->value);
}

void os_dialog_select(os_dialog& d, int32_t id, int32_t row) {
    os_control* c = reachable(d, id);
    if (!c) return;
    bool listing = c->kind == os_control_kind::list_view || c->kind == os_control_kind::combo;
    if (!listing && c->kind != os_control_kind::tab) return;
    if (row < 0 || row >= int32_t(c->rows.size())) return;
    c->value = row;
    // Rows count from 0 and pages from 1, so row 1 shows page 2. The page changes before the
    // event, so an unscoped lookup in the procedure finds the new page's controls.
    if (!listing && d.source && d.source->page_count) d.page = row + 1;
    tell(d, listing ? os_dialog_event::row : os_dialog_event::tab, id, row);
}

// Sends no event; the procedure sees the text when it next reads it. A combo's chosen row stays as
// it was.
void os_dialog_type(os_dialog& d, int32_t id, std::string_view text) {
    os_control* c = reachable(d, id);
    if (!c || (c->kind != os_control_kind::edit && c->kind != os_control_kind::combo)) return;
    c->text = std::string(text);
}

void os_dialog_right_click(os_dialog& d) { tell(d, os_dialog_event::right_click, 0, 0); }

void os_dialog_tick(os_dialog& d) {
    uint32_t now = os_time_ms();
    // The size and the end mark are read afresh each pass, since the procedure may set or kill
    // timers or end the dialog.
    for (std::size_t i = 0; i < d.timers.size() && !d.ended; ++i) {
        os_dialog_timer& t = d.timers[i];
        // The signed difference holds when the clock wraps: due at 5 with now at 4294967290 gives
        // -11, not yet due.
        if (int32_t(now - t.due_ms) < 0) continue;
        // Counting from now drops missed intervals: a 100 ms timer seen 350 ms late fires once.
        // This is stored before the call, because t may no longer be valid after it.
        t.due_ms = now + std::max<uint32_t>(t.interval_ms, 1);
        uint32_t id = t.id;
        tell(d, os_dialog_event::timer, int32_t(id), 0);
    }
}

// ---- File dialogs ----

std::string os_file_dialog_path(const os_file_dialog_request& r, std::string_view typed) {
    // A leading slash or backslash, or a colon in second place, leaves the typed path as it is;
    // anything else goes under the folder. Typing a in C:\save with extension dat gives
    // C:\save\a.dat.
    std::string path(typed);
    bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
    if (!absolute && !r.folder.empty()) {
        std::string folder = r.folder;
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        path = folder + path;
    }
    // In Shift-JIS a backslash byte can be the second half of a character, so it needs a search
    // that knows the encoding; the slash byte cannot.
    std::size_t back = sjis_find_last_char(path, '\\'), slash = path.rfind('/');
    // npos is the largest value and would win std::max, so a missing separator is ruled out first.
    std::size_t name_start = back == std::string::npos    ? slash
                             : slash == std::string::npos ? back
                                                          : std::max(back, slash);
    std::string_view name = std::string_view(path).substr(name_start == std::string::npos ? 0 : name_start + 1);
    // Only the last part is searched for a dot, so C:\v1.2\a still gets the extension. A path
    // ending in a separator has no name and gets none.
    if (!r.default_extension.empty() && !name.empty() && name.find('.') == std::string_view::npos)
        path += "." + r.default_extension;
    return path;
}

std::optional<std::string> os_file_dialog(const os_file_dialog_request& request, bool* failed) {
    // Cleared first, so that the return without a backend dialog reads as cancelled, not failed.
    if (failed) *failed = false;
    os_mouse_capture(false);
    os_mouse_clip(nullptr);
    const os_backend* backend = os_backend_active();
    if (!backend || !backend->file_dialog) return std::nullopt;
    // Gives the backend a valid place to write even when the caller passes null.
    bool fail = false;
    std::optional<std::string> path = backend->file_dialog(request, &fail);
    if (failed) *failed = fail;
    return path;
}
