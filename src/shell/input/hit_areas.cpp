/*
 * Lets scripts define rectangles that react to mouse and keyboard. b_hitarea_add puts areas in the
 * thread's list, b_hitarea_set_callbacks stores the frame's own callbacks, and repeated polls do
 * the work. Each poll turns pointer, keys and clicks into state changes and starts at most one
 * callback, returning right after it. An area's state goes from 0 to 1 on entering, to 2 on a
 * click and back to 0 on leaving. Focus is kept in the frame's hit_words as serials, with 0 for
 * none.
 */
#include "shell/input/hit_areas.h"

#include <algorithm>
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "platform/os_keys.h"
#include "shell/input/input_state.h"

using namespace builtins;

namespace {

constexpr int32_t never_chosen = 9999;

uint32_t next_serial = 1;
bool cleared_stamp = false;

hit_area_list& areas_of(thread* t) {
    if (!t->hit_areas) t->hit_areas = new hit_area_list;
    return *t->hit_areas;
}

// Focus is looked up by serial since pointers into the vector go stale when it grows or is
// cleared; a serial whose area is gone gives null.
hit_area* find_serial(thread* t, uint32_t serial) {
    if (!serial || !t->hit_areas) return nullptr;
    for (hit_area& a : t->hit_areas->areas)
        if (a.serial == serial) return &a;
    return nullptr;
}

// Calls a callback with int arguments, first argument first, on the current thread; its result is
// dropped (the poll's own result already lies below).
void call_back(uint32_t function, std::initializer_list<int32_t> args) {
    // Pushed from the back, so {mx, my, bits} leaves mx on top of the stack.
    for (auto it = args.end(); it != args.begin();) vm_push_int(*--it);
    call_script_function(function, int32_t(args.size()));
    thread* t = current_thread;
    t->frames[t->depth - 1].discard_result = 1;
}

// The right and bottom edges are outside: x = 10, w = 20 covers 10 to 29, and an area of no width
// contains nothing.
bool contains(const hit_area& a, int32_t x, int32_t y) { return a.x <= x && x < a.x + a.w && a.y <= y && y < a.y + a.h; }

// Moves the logical pointer to an area's centre (screen-page coordinates, the offset added back).
void point_at(const thread* t, const hit_area& a, int32_t* mx, int32_t* my) {
    *mx = a.x + a.w / 2 + t->hit_offset_x;
    *my = a.y + a.h / 2 + t->hit_offset_y;
    set_mouse_pos(*mx, *my, false);
}

void reset_pointer() { set_mouse_pos(-10000, -10000, false); }

std::optional<hit_direction> direction_of(int32_t key) {
    switch (key) {
        case OS_VK_LEFT:
        case OS_VK_NUMPAD4: return hit_direction::left;
        case OS_VK_UP:
        case OS_VK_NUMPAD8: return hit_direction::up;
        case OS_VK_RIGHT:
        case OS_VK_NUMPAD6: return hit_direction::right;
        case OS_VK_DOWN:
        case OS_VK_NUMPAD2: return hit_direction::down;
        default: return std::nullopt;
    }
}

// Measures between equal edges, top to top or left to left, if the two overlap by more than half
// the side of at least one of them. Widths of 100 at x = 0 and x = 40 share 60, over the half of
// 50, and are aligned; at 0 and 80 they share 20 and give 0, which nearest takes as no candidate.
int32_t aligned_distance(const hit_area& c, const hit_area& f, hit_direction d) {
    bool vertical = d == hit_direction::up || d == hit_direction::down;
    int32_t overlap = vertical ? std::min(c.x + c.w, f.x + f.w) - std::max(c.x, f.x)
                               : std::min(c.y + c.h, f.y + f.h) - std::max(c.y, f.y);
    int32_t half_c = vertical ? c.w / 2 : c.h / 2, half_f = vertical ? f.w / 2 : f.h / 2;
    if (overlap <= half_c && overlap <= half_f) return 0;
    switch (d) {
        case hit_direction::down: return c.y > f.y ? c.y - f.y : 0;
        case hit_direction::up: return c.y < f.y ? f.y - c.y : 0;
        case hit_direction::right: return c.x > f.x ? c.x - f.x : 0;
        case hit_direction::left: return c.x < f.x ? f.x - c.x : 0;
    }
    return 0;
}

// Ignores overlap but asks for more than 16 pixels in the direction, so areas in nearly the same
// row don't count as above or below: 16 lower gives 0, 17 lower gives 17.
int32_t far_distance(const hit_area& c, const hit_area& f, hit_direction d) {
    switch (d) {
        case hit_direction::down: return c.y > f.y + 16 ? c.y - f.y : 0;
        case hit_direction::up: return c.y < f.y - 16 ? f.y - c.y : 0;
        case hit_direction::right: return c.x > f.x + 16 ? c.x - f.x : 0;
        case hit_direction::left: return c.x < f.x - 16 ? f.x - c.x : 0;
    }
    return 0;
}

// The poll's one pass; see hitarea_poll.
void poll() {
    thread* t = current_thread;
    call_frame& f = *current_frame;
    uint32_t* w = f.hit_words;
    std::vector<hit_area>& areas = areas_of(t).areas;

    // 1. The pointer, the pending clicks and the last key.
    int32_t mx = mouse_latched_x(), my = mouse_latched_y();
    bool decide = t->stamp_decide != 0, cancel = t->stamp_cancel != 0, middle = t->stamp_skip != 0;
    t->stamp_decide = t->stamp_cancel = t->stamp_skip = 0;
    int32_t key = last_key_take();
    // Noted before step 3 may replace key with that of a triggered area, which isn't a new press.
    bool key_pressed_now = key != 0;
    // The flag says whether this pass's key moved the focus: a Return pressed after the cursor keys
    // moved it must still click.
    w[hit_word_moved_by_key] = 0;
    // Done before step 2, so the first pass after a clear leaves the focus to the pointer.
    if (cleared_stamp) {
        cleared_stamp = false;
        set_mouse_mode(1);
    }

    // 2. Keyboard navigation.
    if (mouse_mode() == 0) {
        // The order is the current focus, then the last key focus, then the first area with a
        // negative key. A pass that has to find the focus again doesn't also move it by a cursor
        // key.
        hit_area* focus = find_serial(t, w[hit_word_focus]);
        if (!focus) {
            focus = find_serial(t, w[hit_word_key_focus]);
            if (!focus) {
                auto first = std::find_if(areas.begin(), areas.end(), [](const hit_area& a) { return a.key < 0; });
                if (first != areas.end()) {
                    focus = &*first;
                    w[hit_word_key_focus] = focus->serial;
                }
            }
            if (focus) {
                w[hit_word_focus] = focus->serial;
                point_at(t, *focus, &mx, &my);
            }
        } else if (std::optional<hit_direction> d = direction_of(key)) {
            if (std::optional<std::size_t> n = hitarea_neighbour(areas, *focus, *d)) {
                hit_area& next = areas[*n];
                w[hit_word_focus] = w[hit_word_key_focus] = next.serial;
                point_at(t, next, &mx, &my);
                w[hit_word_moved_by_key] = 1;
            }
        }
    }

    // 3. Shortcut keys.
    if (key == 0) {
        // A triggered area repeats its shortcut until it is left. The pass with the key press
        // moves the pointer there and step 7 can enter it; a later pass finds it entered, sets
        // decide and clicks, so one press gives enter and then click.
        auto trig = std::find_if(areas.begin(), areas.end(), [](const hit_area& a) { return a.triggered && (a.key & 0xFF); });
        if (trig != areas.end()) key = trig->key & 0xFF;
    }
    if (key != 0) {
        for (hit_area& a : areas) {
            if ((a.key & 0xFF) != key) continue;
            w[hit_word_focus] = a.serial;
            w[hit_word_key_focus] = 0;
            point_at(t, a, &mx, &my);
            a.triggered = 1;
            w[hit_word_moved_by_key] = 1;
            if (a.state != 0) decide = true;
            break;
        }
    }
    int32_t dx = mx - t->hit_offset_x, dy = my - t->hit_offset_y;

    // 4. The frame's key callback.
    if (uint32_t cb = w[hit_word_key]) {
        // Page up and page down together give 3. This callback gets the pointer with the offset
        // still in it, the frame's click callbacks without.
        int32_t bits = 0;
        if (key_take(OS_VK_PRIOR)) bits |= 1;
        if (key_take(OS_VK_NEXT)) bits |= 2;
        if (key_take(button_space)) bits |= 4;
        if (key_take(button_up)) bits |= 8;
        if (key_take(button_down)) bits |= 16;
        if (bits) return call_back(cb, {mx, my, bits});
    }

    // An area made at depth 3 reacts at depths up to 3; while a deeper function polls, it can't be
    // clicked or entered.
    auto active = [&](const hit_area& a) { return t->depth <= a.depth; };

    // 5. A decide click.
    if (decide) {
        // A clicked area is in state 2 and isn't found again, so it can't be clicked twice without
        // being left and entered.
        auto entered = std::find_if(areas.begin(), areas.end(), [&](const hit_area& a) { return active(a) && a.state == 1; });
        if (entered != areas.end()) {
            // Focus moved by a key in this very pass doesn't click yet, as the area found may
            // still be the one entered before the move.
            if (!key_pressed_now || !w[hit_word_moved_by_key]) {
                hit_area& a = *entered;
                a.state = 2;
                reset_pointer();
                if (a.click) return call_back(a.click, {a.id, a.x, a.y, a.w, a.h});
                return;
            }
        } else if (w[hit_word_click]) {
            reset_pointer();
            return call_back(w[hit_word_click], {dx, dy});
        }
    }

    // 6. Cancel and middle clicks.
    if (cancel && w[hit_word_right]) {
        reset_pointer();
        return call_back(w[hit_word_right], {dx, dy});
    }
    if (middle && w[hit_word_other]) return call_back(w[hit_word_other], {dx, dy});

    // 7. Hover: leaving first, then entering.
    std::optional<std::size_t> hovered = hitarea_hover(areas, dx, dy);
    const hit_area* hover = hovered ? &areas[*hovered] : nullptr;
    for (hit_area& a : areas) {
        if (a.state < 1 || &a == hover) continue;
        // With the mouse the focus goes when the pointer leaves; in mode 0 it stays, since the
        // cursor keys start from it.
        if (mouse_mode() == 1) w[hit_word_focus] = 0;
        a.state = 0;
        a.triggered = 0;
        if (a.leave) call_back(a.leave, {a.id, a.x, a.y, a.w, a.h});
        // One leave per pass: the next area is entered by a later poll, after this callback has
        // had its frame.
        return;
    }
    if (std::any_of(areas.begin(), areas.end(), [](const hit_area& a) { return a.state >= 1; })) return;
    for (hit_area& a : areas) {
        if (!active(a) || !contains(a, dx, dy)) continue;
        w[hit_word_focus] = a.serial;
        w[hit_word_key_focus] = a.key ? a.serial : 0;
        if (mouse_mode() == 1) w[hit_word_moved_by_key] = 0;
        a.state = 1;
        if (a.enter) call_back(a.enter, {a.id, a.x, a.y, a.w, a.h});
        return;
    }
}

int b_hitarea_add(const builtin_call& call) {
    hit_area a{};
    a.id = arg_int(call, 1);
    a.x = arg_int(call, 2);
    a.y = arg_int(call, 3);
    a.w = arg_int(call, 4);
    a.h = arg_int(call, 5);
    a.enter = uint32_t(arg_int(call, 6));
    a.leave = uint32_t(arg_int(call, 7));
    a.click = uint32_t(arg_int(call, 8));
    // A key of 0, also the default, gives the area neither cursor-key moves nor a shortcut.
    a.key = call.argc >= 9 ? arg_int(call, 9) : 0;
    a.depth = current_thread->depth;
    a.serial = next_serial++;
    areas_of(current_thread).areas.push_back(a);
    current_frame->hit_words[hit_word_moved_by_key] = 0;
    vm_push_int(0);
    return 0;
}

int b_hitarea_set_callbacks(const builtin_call& call) {
    uint32_t* w = current_frame->hit_words;
    w[hit_word_click] = uint32_t(arg_int(call, 1));
    w[hit_word_right] = uint32_t(arg_int(call, 2));
    w[hit_word_other] = uint32_t(arg_int(call, 3));
    w[hit_word_key] = uint32_t(arg_int(call, 4));
    vm_push_int(0);
    return 0;
}

int b_hitarea_set_offset(const builtin_call& call) {
    current_thread->hit_offset_x = arg_int(call, 1);
    current_thread->hit_offset_y = arg_int(call, 2);
    vm_push_int(0);
    return 0;
}

int b_hitarea_clear(const builtin_call&) {
    thread* t = current_thread;
    free_hit_areas(t);
    t->hit_offset_x = t->hit_offset_y = 0;
    uint32_t* w = current_frame->hit_words;
    for (int k : {hit_word_click, hit_word_right, hit_word_other, hit_word_focus, hit_word_key_focus,
                  hit_word_moved_by_key})
        w[k] = 0;
    set_skip_state(0);
    key_take(OS_VK_PRIOR);
    key_take(OS_VK_NEXT);
    last_key_clear();
    cleared_stamp = true;
    vm_push_int(0);
    return 0;
}

// Self-tidying: the arguments go and the result 0 stays before any callback runs, because a
// callback runs as a new frame of this thread.
int b_hitarea_poll(const builtin_call& call) {
    for (int i = 0; i < call.argc; ++i) vm_pop();
    if (!call.discard) vm_push_int(0);
    poll();
    return 0;
}

int b_mouse_get_x(const builtin_call&) {
    vm_push_int(mouse_latched_x());
    return 0;
}

int b_mouse_get_y(const builtin_call&) {
    vm_push_int(mouse_latched_y());
    return 0;
}

int b_key_get_bits(const builtin_call&) {
    int32_t bits = 0;
    if (key_pressed(button_decide)) bits |= 1;
    if (key_pressed(button_cancel)) bits |= 2;
    if (key_pressed(button_skip)) bits |= 4;
    if (key_pressed(OS_VK_PRIOR)) bits |= 8;
    if (key_pressed(OS_VK_NEXT)) bits |= 16;
    vm_push_int(bits);
    return 0;
}

constexpr std::array table = {
    builtin("hitarea_add", b_hitarea_add),
    builtin("hitarea_set_callbacks", b_hitarea_set_callbacks),
    builtin("hitarea_set_offset", b_hitarea_set_offset),
    builtin("hitarea_clear", b_hitarea_clear),
    builtin("hitarea_poll", b_hitarea_poll, true),
    builtin("mouse_get_x", b_mouse_get_x),
    builtin("mouse_get_y", b_mouse_get_y),
    builtin("key_get_bits", b_key_get_bits),
};
static_assert(names_unique(table));

}  // namespace

namespace {

// The candidate with the smallest nonzero distance below never_chosen; ties keep the earlier one.
template <class Measure>
std::optional<std::size_t> nearest(std::span<const hit_area> areas, const hit_area& focused, Measure measure) {
    std::optional<std::size_t> best;
    int32_t best_distance = never_chosen;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const hit_area& c = areas[i];
        // Compared by id, so other areas sharing the focused one's id are skipped too.
        if (c.key == 0 || c.id == focused.id) continue;
        int32_t d = measure(c);
        if (d > 0 && d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace

// An aligned area wins even when farther away: one 300 below in line beats one 20 below off to the
// side. The second search runs only when the first finds nothing.
std::optional<std::size_t> hitarea_neighbour(std::span<const hit_area> areas, const hit_area& focused,
                                             hit_direction direction) {
    if (auto aligned = nearest(areas, focused, [&](const hit_area& c) { return aligned_distance(c, focused, direction); }))
        return aligned;
    return nearest(areas, focused, [&](const hit_area& c) { return far_distance(c, focused, direction); });
}

// Depth isn't looked at here, so an inactive area can also be the one hovered.
std::optional<std::size_t> hitarea_hover(std::span<const hit_area> areas, int32_t px, int32_t py) {
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (contains(areas[i], px, py)) return i;
    return std::nullopt;
}

void free_hit_areas(thread* t) {
    delete t->hit_areas;
    t->hit_areas = nullptr;
}

// A second call before a give-back keeps the first list and drops just the current one.
void hit_areas_set_aside(thread* t) {
    hit_area_list& list = areas_of(t);
    if (!list.has_set_aside) {
        list.set_aside = std::move(list.areas);
        list.has_set_aside = true;
    }
    list.areas.clear();
}

// Areas added in the meantime are replaced; with nothing set aside the list ends up empty.
void hit_areas_give_back(thread* t) {
    hit_area_list& list = areas_of(t);
    list.areas = std::move(list.set_aside);
    list.set_aside.clear();
    list.has_set_aside = false;
}

void hit_areas_drop_set_aside(thread* t) {
    if (!t->hit_areas) return;
    t->hit_areas->set_aside.clear();
    t->hit_areas->has_set_aside = false;
}

std::span<const builtin_entry> hit_area_builtins() { return table; }

// next_serial runs on, so a serial left in a frame doesn't match a newer area.
void hit_areas_state_clear() { cleared_stamp = false; }
