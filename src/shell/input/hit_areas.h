// Hit areas: screen rectangles a script thread registers with enter, leave and click callbacks and
// optional shortcut keys. The script calls hitarea_poll once a frame; each poll moves the focus with
// the mouse, the cursor keys or a shortcut, and calls at most one callback.
//
// The polling frame keeps its default callbacks and its focus in call_frame::hit_words. The focused
// and keyboard-focus areas are held by the area's serial (never 0, never reused) and looked up in the
// thread's list before use, so clearing the areas, ending a system-menu section or ending the thread
// never leaves a focus pointing at nothing.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/vm/builtin.h"

struct thread;

struct hit_area {
    int32_t id, x, y, w, h;
    uint32_t enter, leave, click;  // script function references, 0 = none
    int32_t state;                 // 0 outside, 1 entered, 2 clicked
    int32_t depth;                 // the thread's frame depth when it was added
    int32_t key;                   // low byte a shortcut key; nonzero: reachable by the cursor keys;
                                   // bit 31 takes the focus first
    int32_t triggered;
    uint32_t serial;
};

struct hit_area_list {
    std::vector<hit_area> areas;
    // The thread's own areas while it holds a system-menu section open (shell/window/system_requests.h).
    std::vector<hit_area> set_aside;
    bool has_set_aside = false;
};

// The words of call_frame::hit_words.
enum : int {
    hit_word_click = 0,
    hit_word_right = 1,
    hit_word_other = 2,
    hit_word_key = 3,
    hit_word_focus = 4,
    hit_word_key_focus = 5,
    hit_word_moved_by_key = 6,
};

enum class hit_direction { left, up, right, down };

// The neighbour of the focused area in a direction among the areas (the index), none when there is
// none within reach.
std::optional<std::size_t> hitarea_neighbour(std::span<const hit_area> areas, const hit_area& focused,
                                             hit_direction direction);

// The first area containing the point (x <= px < x + w, y <= py < y + h), none when none does.
std::optional<std::size_t> hitarea_hover(std::span<const hit_area> areas, int32_t px, int32_t py);

// The thread's areas freed, set-aside ones too (thread_extension_hooks.free_hit_areas).
void free_hit_areas(thread* t);

// A system-menu section on the thread: its areas are set aside and its list starts empty. When areas
// are set aside already (a section opened twice), those stay and the section's own areas are freed.
void hit_areas_set_aside(thread* t);
// The section's end: its areas are freed and the set-aside ones become the thread's list again.
void hit_areas_give_back(thread* t);
// The section closed by a load: the set-aside areas are freed.
void hit_areas_drop_set_aside(thread* t);

std::span<const builtin_entry> hit_area_builtins();

void hit_areas_state_clear();
