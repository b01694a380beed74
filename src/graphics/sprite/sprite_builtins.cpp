// The sprite built-ins.
//
// Every built-in that takes a sprite looks the handle up first; a missing sprite is reported with the
// built-in's own text and the result is 0 (the scale getters give 1.0). Key-frame arguments come in
// pairs (value, ms) after the sprite; an odd value left at the end becomes an entry with ms -1, which
// ends the animation on it. "Now" is the frame time.
#include "graphics/sprite/sprite_builtins.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/config/run_mode.h"
#include "core/diag/report_error.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/main_loop.h"
#include "core/vm/thread.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/image/image_name.h"
#include "graphics/sprite/sprite.h"
#include "graphics/sprite/sprite_animation.h"
#include "graphics/sprite/sprite_internal.h"

using namespace builtins;

namespace {

// Built-ins here read their arguments by index from 1, find sprites and pages by id, and answer
// through result or, for the scale getters, vm_push_float. The animation built-ins mostly just
// record a request in the sprite: entries, a start time and a state, with the current value as the
// starting point. The step functions carry it out later, and the wait built-ins poll the state
// until it is no longer 1. Pointers are often looked up again by id after a report or a page
// creation, so ids are what a function carries across such calls. The table at the end ties each
// script name to its function.
uint32_t handle_arg(const builtin_call& call, int k) { return uint32_t(arg_int(call, k)); }

// The sprite of argument k; when there is none, the message is reported and nullptr returned.
sprite* sprite_arg(const builtin_call& call, int k, const char* message) {
    sprite* s = sprite_find(handle_arg(call, k));
    // The text is passed as an argument to "%s", not as the format, because some messages contain
    // a percent sign themselves, such as the one of sprite_xmodify_get.
    if (!s) report_error("%s", message);
    return s;
}

// --- Creation and release.

// The rect and destination of the creation built-ins: 1 argument the whole page, 5 a rect, 6 a rect
// and a destination. Any other count is reported; fewer than 5 then take the whole page, more than 6
// read arguments 2 to 6.
struct create_form {
    // When this is set, rect is still all zero and the caller has to fill it from the source
    // page's size.
    bool whole;
    page_rect rect;
    bool has_dest;
    // Only meaningful with has_dest; without it the callers use screen_page_id() instead.
    uint32_t dest;
};

// Argument 1 is left to the caller, since it is a page id for one built-in and a file name for the
// other. A wrong count is only reported, so the caller always gets a form it can go on with.
create_form read_create_form(const builtin_call& call, const char* count_message) {
    if (call.argc != 1 && call.argc != 5 && call.argc != 6) report_error("%s", count_message);
    create_form f{};
    f.whole = call.argc < 5;
    if (!f.whole) f.rect = {arg_int(call, 2), arg_int(call, 3), arg_int(call, 4), arg_int(call, 5)};
    f.has_dest = call.argc >= 6;
    if (f.has_dest) f.dest = handle_arg(call, 6);
    return f;
}

// The new sprite's id, 0 when none was made.
uint32_t create_sprite(const builtin_call& call) {
    const uint32_t source = handle_arg(call, 1);
    if (!page_find(source)) {
        report_error("sprite_create : ページが存在しません");
        return 0;
    }
    create_form f = read_create_form(
        call, "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい");
    if (f.whole) {
        // The page is looked up a second time because read_create_form may have reported an error
        // since the first check; if the page is gone, no sprite is made.
        const page* p = page_find(source);
        if (!p) return 0;
        f.rect = {0, 0, p->width, p->height};
    }
    const uint32_t dest = f.has_dest ? f.dest : screen_page_id();
    // Only a destination given by the script is checked and reported; the default screen page is
    // not.
    if (f.has_dest && !page_find(dest)) {
        report_error("sprite_create : 転送先ページが存在しません");
        return 0;
    }
    if (f.rect.w < 1 || f.rect.h < 1) report_error("sprite_create : 大きさが０以下のスプライトは作成できません");
    return sprite_new(source, f.rect.x, f.rect.y, f.rect.w, f.rect.h, dest)->id;
}

// Frees a page the built-in loaded and did not hand on, with its alfapage.
void drop_loaded(uint32_t id) {
    page* p = page_find(id);
    if (!p) return;
    // The alfapage id has to be read before page_free, since p must not be used afterwards. The
    // alfapage is freed only if page_free returned 0 for its owner.
    const uint32_t alfa = p->alfapage;
    if (page_free(p, 0) == 0 && alfa) page_free(page_find(alfa), 0);
}

// Resolves and loads the image, reads the rectangle and destination, attaches a mask if one is
// found, and only then makes the sprite. Once the image is loaded, each refusal has to free it
// again, because no sprite exists yet that would release it.
uint32_t create_sprite_from_file(const builtin_call& call) {
    const std::string name = arg_text(call, 1);
    std::string file;
    uint32_t source = 0;
    while (resolve_image_file(name, file) != 0) {
        if (run_mode != 0) {
            // A packaged run goes on with a 1 x 1 stand-in.
            page* stand_in =
                is_mask_name(image_base_name(name)) ? page_create8_clear(1, 1, 0) : page_create32_clear(1, 1, 0);
            if (!stand_in) return 0;
            source = stand_in->id;
            break;
        }
        // Retry in the error box looks again.
        report_error("sprite_create_file : ファイル[%s]が存在しません", name.c_str());
    }
    if (!source) {
        page* loaded = load_image_page(file);
        if (!loaded) return 0;
        source = loaded->id;
    }
    create_form f = read_create_form(
        call,
        "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)のどれかにして下さい");
    const page* p = page_find(source);
    if (f.whole) f.rect = {0, 0, p->width, p->height};
    const uint32_t dest = f.has_dest ? f.dest : screen_page_id();
    // The destination is checked after the load, so a missing one must drop the loaded page before
    // returning 0.
    if (f.has_dest && !page_find(dest)) {
        report_error("sprite_create_file : 転送先ページが存在しません");
        drop_loaded(source);
        return 0;
    }

    // The mask: an 8-bit image of the same size named after the file with "_" added.
    const std::string mask_name = image_base_name(name) + "_";
    std::string mask_file;
    // The mask is optional: if the name does not resolve or the load fails, the sprite is made
    // without one and nothing is reported here.
    if (resolve_image_file(mask_name, mask_file) == 0) {
        page* mask = load_image_page(mask_file);
        if (mask) {
            const uint32_t mask_id = mask->id;
            // The mask load comes between the earlier lookup and this use, so the source page is
            // looked up anew before the sizes are compared.
            p = page_find(source);
            const bool eight = mask->bits == 8, same_size = mask->width == p->width && mask->height == p->height;
            if (!eight)
                report_error("sprite_create_file : ファイル[%s]は8ビットでは有りません", mask_name.c_str());
            else if (!same_size)
                report_error("sprite_create_file : ページの大きさをそろえる必要が有ります。");
            // At this point the mask is not yet the source's alfapage, so drop_loaded would not
            // reach it and it needs its own page_free.
            if (!eight || !same_size) {
                page_free(page_find(mask_id), 0);
                drop_loaded(source);
                return 0;
            }
            page* owner = page_find(source);
            owner->alfapage = mask_id;
            // The smooth buffer sets this to 1 for its alfapage; here it is 0, and drop_loaded
            // frees the mask by its id after the page itself has gone.
            owner->owns_alfapage = 0;
        }
    }
    sprite* s = sprite_new(source, f.rect.x, f.rect.y, f.rect.w, f.rect.h, dest);
    // With this flag sprite_release also drops the page. create_sprite does not set it, as there
    // the page came from the script, which can opt in with sprite_page_auto_release.
    s->auto_release = 1;
    return s->id;
}

int sprite_create(const builtin_call& call) { return result(int32_t(create_sprite(call))); }

int sprite_create_transform(const builtin_call& call) {
    uint32_t id = create_sprite(call);
    // Creation returns 0 on failure, so the flag is set only when the id leads to a sprite.
    if (sprite* s = sprite_find(id)) s->transform = 1;
    return result(int32_t(id));
}

int sprite_create_file(const builtin_call& call) { return result(int32_t(create_sprite_from_file(call))); }

// Differs from sprite_create_file in two ways: the sprite is marked as transformed, and a source
// page that got no mask receives an 8-bit alfapage of its own size, cleared to 0. If that page
// cannot be created, the sprite stays valid without it.
int sprite_create_file_transform(const builtin_call& call) {
    uint32_t id = create_sprite_from_file(call);
    if (sprite* s = sprite_find(id)) {
        s->transform = 1;
        page* p = page_find(s->src_page);
        if (p && !page_alfapage(*p)) {
            // Size and id are copied out first because the owner is looked up again by id once the
            // new page exists.
            const int32_t w = p->width, h = p->height;
            const uint32_t source = p->id;
            if (page* alfa = page_create8_clear(w, h, 0)) page_find(source)->alfapage = alfa->id;
        }
    }
    return result(int32_t(id));
}

int sprite_release(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_release : スプライトが存在しません");
    if (!s) return result();
    // The area is invalidated while the sprite still exists, since its position and size are
    // needed for it.
    sprite_invalidate_area(*s);
    // A sprite with keep set is not freed, and its page stays as well; the call then amounts to a
    // redraw.
    if (s->keep) return result();
    // Both values are copied before sprite_free, after which s must not be read.
    const bool release_page = s->auto_release != 0;
    const uint32_t source = s->src_page;
    sprite_free(s);
    // The page goes first, its alfapage only with it: a kept page or one another sprite shows keeps
    // its transparency.
    if (release_page) drop_loaded(source);
    return result();
}

// Nothing is freed here: the flag is read when sprite_release runs, so it can be set at any time
// before that.
int sprite_page_auto_release(const builtin_call& call) {
    if (sprite* s = sprite_arg(call, 1, "sprite_page_auto_release : スプライトが存在しません")) s->auto_release = 1;
    return result();
}

// Uses sprite_find directly rather than sprite_arg, because a missing sprite is a normal answer
// here and must not be reported.
int sprite_exists(const builtin_call& call) { return result(sprite_find(handle_arg(call, 1)) ? 1 : 0); }

// --- Queries and the source rectangle.

int sprite_get_page(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "ps_sprite_get_page: スプライトが存在しません");
    return result(s ? int32_t(s->src_page) : 0);
}

// For a move with duration 0 the target is computed from the move's origin and distance, so the
// script sees it before the move step has run. With x at 10 and an instant move to 50, move_from_x
// is 10 and move_dx 40, and the result is 50. A timed move gives the x last stored in the sprite.
int sprite_get_pos_x(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_get_pos_x : スプライトが存在しません");
    if (!s) return result();
    return result(s->move_duration != 0 ? s->x : wrap_add(s->move_from_x, s->move_dx));
}

int sprite_get_pos_y(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_get_pos_y : スプライトが存在しません");
    if (!s) return result();
    return result(s->move_duration != 0 ? s->y : wrap_add(s->move_from_y, s->move_dy));
}

int sprite_len_x(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_len_x : スプライトが存在しません");
    return result(s ? s->src_w : 0);
}

int sprite_len_y(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_len_y : スプライトが存在しません");
    return result(s ? s->src_h : 0);
}

// Gives the full duration of the move, not the time left. An instant move has duration 0, so it
// reads as not moving even while its state is 1.
int is_sprite_move(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "is_sprite_move : スプライトが存在しません");
    return result(s && s->move_state == 1 ? s->move_duration : 0);
}

int sprite_clip(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_clip: スプライトが存在しません");
    if (!s) return result();
    page_rect r{arg_int(call, 2), arg_int(call, 3), arg_int(call, 4), arg_int(call, 5)};
    // A size below 1 is reported but not refused: 0 x 20 goes on as 1 x 20.
    if (r.w < 1 || r.h < 1) {
        report_error("sprite_clip : 大きさが０以下のスプライトは作成できません");
        // Cel steps divide by the size, and a cel has at least one pixel.
        r.w = std::max(r.w, 1);
        r.h = std::max(r.h, 1);
    }
    s = sprite_find(handle_arg(call, 1));
    if (!s) return result();
    s->src_x = r.x;
    s->src_y = r.y;
    s->src_w = r.w;
    s->src_h = r.h;
    sprite_invalidate_area(*s);
    return result();
}

// --- Moves.

int sprite_move(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_move : スプライトが存在しません");
    if (!s) return result();
    int32_t start_x = s->x, start_y = s->y;
    // An instant move may still be waiting for its step, with x and y at the old place. The new
    // move then starts from that move's target: at x 10, an instant move to 50 followed in the
    // same frame by a move to 80 starts at 50 with a distance of 30.
    if (s->move_state != 0 && s->move_duration == 0) {
        start_x = wrap_add(s->move_from_x, s->move_dx);
        start_y = wrap_add(s->move_from_y, s->move_dy);
    }
    sprite_invalidate_area(*s);
    // The distance is stored rather than the target. The wrapping subtraction matches the wrapping
    // additions that rebuild the target, so it comes back exactly even if the difference does not
    // fit into 32 bits.
    s->move_dx = wrap_sub(arg_int(call, 2), start_x);
    s->move_dy = wrap_sub(arg_int(call, 3), start_y);
    if (call.argc < 4) {
        s->move_duration = 0;
        s->move_flags = 0;
    } else {
        // One argument carries duration and easing: 0x400003E8 splits into 1000 ms and ease_x_in.
        // Bits 0x02000000 and 0x01000000 are in neither mask and are dropped, while the top bit
        // stays with the duration, so a negative value stays negative.
        const uint32_t ms = uint32_t(arg_int(call, 4));
        s->move_duration = int32_t(ms & duration_mask);
        s->move_flags = ms & easing_mask;
    }
    // An instant move is set to state 1 too, so sprite_move_wait holds until that state changes.
    s->move_state = 1;
    s->move_start = get_frame_time();
    s->move_from_x = start_x;
    s->move_from_y = start_y;
    return result();
}

// The three waits: while the state is 1 the built-in is called again on the next pass, unless the
// main thread holds the update lock or the thread was asked to end.
int wait_while_running(const builtin_call& call, const char* message, int32_t (*state_of)(const sprite&)) {
    sprite* s = sprite_arg(call, 1, message);
    if (!s) return result();
    // Both exceptions need a current thread; without one, the state alone decides whether to wait.
    const bool main_locked = current_thread && current_thread->id == 0 && sprite_update_lock_get() != 0;
    const bool ending = current_thread && current_thread->state != thread_running;
    // Only state 1 waits; a finished or never started animation lets the script continue at once.
    // Returning 1 asks for the repeated call, and the deadline one past the frame time puts that
    // call off until time has moved on.
    if (state_of(*s) == 1 && !main_locked && !ending) {
        if (current_frame) current_frame->wait_deadline = wrap_add(get_frame_time(), 1);
        return 1;
    }
    // Clears the deadline that earlier passes of this wait may have left in the frame.
    if (current_frame) current_frame->wait_deadline = 0;
    return result();
}

int sprite_move_wait(const builtin_call& call) {
    return wait_while_running(call, "sprite_move_wait : スプライトが存在しません",
                              [](const sprite& s) { return s.move_state; });
}

// --- Key frames.

// The number of entries the values after the sprite make, and whether they end in a single value.
int32_t entry_count(const builtin_call& call) { return call.argc <= 1 ? 0 : call.argc / 2; }
// A sprite followed by five values has argc 6: three entries but two pairs, so the last value
// stands alone. With four values argc is 5 and both counts are 2.
int32_t pair_count(const builtin_call& call) { return call.argc <= 1 ? 0 : (call.argc - 1) / 2; }
// The value and ms of entry i: arguments 2 + 2i and 3 + 2i; the single value at the end gets -1.
int32_t entry_ms(const builtin_call& call, int32_t i) { return 3 + 2 * i <= call.argc ? arg_int(call, 3 + 2 * i) : -1; }

// The period of a synchronised list: the sum of the pairs' ms (1 when 0), and the start that puts
// every sprite given the same list on the same beat.
int32_t synchronised_start(const builtin_call& call, int32_t now) {
    // The sum is kept in 64 bits so that long durations cannot overflow it. A single value at the
    // end has no ms and adds nothing.
    int64_t period = 0;
    for (int32_t i = 0; i < pair_count(call); ++i) period += arg_int(call, 3 + 2 * i);
    if (period == 0) period = 1;
    // Cuts now down to a multiple of the period. Pairs of 300 and 200 ms give 500, so calls at
    // 10730 and at 10900 both start at 10500 and run in step although they were made at different
    // times. A period of 1 leaves now as it is.
    return int32_t(uint32_t(int64_t(now) / period * period));
}

// Writes the cel entries of the call from entry first on; the caller checked the capacity.
void write_cels(sprite& s, const builtin_call& call, int32_t first) {
    for (int32_t i = 0; i < entry_count(call); ++i)
        s.cel.entries[size_t(first + i)] = {arg_int(call, 2 + 2 * i), entry_ms(call, i)};
}

// Puts the list before its first entry: index -1 and a segment of length 0 beginning at now. The
// entries and count must already be in place, and a synchronised list has to replace seg_start
// after this call.
void start_cels(sprite& s, int32_t now) {
    s.cel.state = 1;
    s.catch_up = 1;
    s.cel.seg_duration = 0;
    s.cel.index = -1;
    s.cel.seg_start = now;
}

// The key-frame built-ins without values, and lists beyond their capacity, change nothing; the reason
// goes to the debug log.
bool refuse_list(const char* name, int32_t entries, int32_t capacity) {
    if (entries == 0) {
        report_error_log_only("%s : no key frames given", name);
        return true;
    }
    // Writers index the fixed entry arrays without a check of their own, so this test has to come
    // before them.
    if (entries > capacity) {
        report_error_log_only("%s : %d key frames, at most %d", name, int(entries), int(capacity));
        return true;
    }
    return false;
}

int sprite_animate_define(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_animate_define : スプライトが存在しません");
    if (!s) return result();
    // Here a call without values is a request to stop: it empties the list and sets state 0, which
    // also releases a script in sprite_animate_wait. The other list built-ins refuse such a call.
    if (call.argc <= 1) {
        s->cel.state = 0;
        s->cel.count = 0;
        s->cel.index = 0;
        return result();
    }
    // The limit counts pairs: cel_capacity - 1 pairs and a single closing value together fill the
    // array exactly.
    if (pair_count(call) > cel_capacity - 1) {
        report_error("sprite_animate_define : アニメデータが多すぎです！");
        return result();
    }
    s = sprite_find(handle_arg(call, 1));
    if (!s) return result();
    write_cels(*s, call, 0);
    s->cel.count = entry_count(call);
    start_cels(*s, get_frame_time());
    if (s->cel.count == 1) page_invalidate_id(s->src_page, {s->src_x, s->src_y, s->src_w, s->src_h});
    return result();
}

int sprite_animate_define_sync(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_animate_define_sync : スプライトが存在しません");
    if (!s) return result();
    if (refuse_list("sprite_animate_define_sync", entry_count(call), cel_capacity)) return result();
    // refuse_list lets a list of exactly cel_capacity pairs through, as it counts entries; this
    // test keeps the last slot for a single closing value.
    if (pair_count(call) > cel_capacity - 1) {
        report_error_log_only("sprite_animate_define_sync : %d pairs, at most %d", int(pair_count(call)),
                              int(cel_capacity - 1));
        return result();
    }
    write_cels(*s, call, 0);
    s->cel.count = entry_count(call);
    const int32_t now = get_frame_time();
    start_cels(*s, now);
    // Must follow start_cels, which sets seg_start to now. The start may lie up to one period
    // back, and the cel step then lands in the entry that fits the elapsed time.
    s->cel.seg_start = synchronised_start(call, now);
    return result();
}

int sprite_animate_add(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_animate_add : スプライトが存在しません");
    if (!s) return result();
    if (refuse_list("sprite_animate_add", entry_count(call), cel_capacity)) return result();
    // The stored count becomes the first index to write, so it is forced into the array's range
    // before it is used.
    const int32_t before = std::clamp(s->cel.count, 0, cel_capacity);
    // With cel_capacity - 2 entries present, one more pair fits, with or without a single value
    // after it; two pairs are refused and the existing list is left unchanged.
    if (before + pair_count(call) > cel_capacity - 1 || before + entry_count(call) > cel_capacity) {
        report_error("sprite_animate_add : アニメデータが多すぎです！");
        return result();
    }
    s = sprite_find(handle_arg(call, 1));
    if (!s) return result();
    write_cels(*s, call, before);
    s->cel.count = before + entry_count(call);
    // Only a list that was empty is started. Otherwise index, segment and state are left alone, so
    // adding neither disturbs the cel being shown nor restarts an animation that has ended.
    if (before == 0) start_cels(*s, get_frame_time());
    return result();
}

int sprite_animate_wait(const builtin_call& call) {
    return wait_while_running(call, "sprite_animate_wait : スプライトが存在しません",
                              [](const sprite& s) { return s.cel.state; });
}

int sprite_set_smooth_animation(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "ps_sprite_set_smooth_animation: スプライトが存在しません");
    // A sprite that is already smooth keeps its buffer; going on would create a second one and
    // lose the id of the first.
    if (!s || s->smooth) return result();
    // Everything needed later is copied now, because the page creations below are followed by new
    // lookups of both the buffer and the sprite.
    const uint32_t id = s->id;
    const int32_t w = s->src_w, h = s->src_h, keep = s->keep;
    const page* src = page_find(s->src_page);
    const bool with_alfa = src && page_alfapage(*src);
    page* buffer = page_create32(w, h, keep);
    if (!buffer) return result();
    const uint32_t buffer_id = buffer->id;
    // The buffer gets an alfapage only if the source page has one. It is filled with 255 row by
    // row through page_row, so nothing is assumed about the spacing of rows. If it cannot be
    // created, the buffer is used without it.
    if (with_alfa) {
        if (page* alfa = page_create8(w, h, keep)) {
            for (int32_t y = 0; y < h; ++y) std::fill_n(page_row(*alfa, y), w, uint8_t(255));
            buffer = page_find(buffer_id);
            buffer->alfapage = alfa->id;
            buffer->owns_alfapage = 1;
        }
    }
    s = sprite_find(id);
    s->smooth = 1;
    // The new buffer holds no cel yet, so the cel counts as changed from the start.
    s->smooth_cel_changed = 1;
    s->smooth_page = buffer_id;
    return result();
}

// --- Transparency.

void start_alfa(sprite& s, int32_t now) {
    // A new list fades from the level the sprite has now, which avoids a jump when it replaces a
    // fade that is still running.
    s.alfa.from = s.transparency;
    s.alfa.state = 1;
    s.catch_up = 1;
    s.alfa.seg_duration = 0;
    s.alfa.index = -1;
    s.alfa.seg_start = now;
}

// The whole capacity may be used, with or without a single value at the end, unlike the cel lists.
// Levels are stored as given, without a clamp to 0..255.
int alfa_define(const builtin_call& call, const char* message, const char* name, bool synchronised) {
    sprite* s = sprite_arg(call, 1, message);
    if (!s) return result();
    if (refuse_list(name, entry_count(call), alfa_capacity)) return result();
    for (int32_t i = 0; i < entry_count(call); ++i)
        s->alfa.entries[size_t(i)] = {arg_int(call, 2 + 2 * i), entry_ms(call, i)};
    s->alfa.count = entry_count(call);
    const int32_t now = get_frame_time();
    start_alfa(*s, now);
    // Comes after start_alfa, which would otherwise overwrite the shared beat with now.
    if (synchronised) s->alfa.seg_start = synchronised_start(call, now);
    return result();
}

int sprite_alfa_define(const builtin_call& call) {
    return alfa_define(call, "sprite_alfa_define : スプライトが存在しません", "sprite_alfa_define", false);
}

int sprite_alfa_define_sync(const builtin_call& call) {
    return alfa_define(call, "sprite_alfa_define_sync : スプライトが存在しません", "sprite_alfa_define_sync", true);
}

int sprite_alfa_set(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_alfa_set : スプライトが存在しません");
    if (!s) return result();
    const int32_t level = arg_int(call, 2), ms = call.argc >= 3 ? arg_int(call, 3) : 0;
    // A level of 128 over 500 ms becomes {128, 500} and {128, -1}; the second entry repeats the
    // level so that the animation ends on it.
    s->alfa.entries[0] = {level, ms};
    s->alfa.entries[1] = {level, -1};
    s->alfa.count = 2;
    if (ms == 0) {
        // Without a duration the level is applied here, so the clamp is needed here too: 300
        // becomes 255, the level at which sprite_paste draws nothing. State 0 stops a fade in
        // progress and releases sprite_alfa_wait.
        s->transparency = std::clamp(level, 0, 255);
        s->alfa.state = 0;
        sprite_invalidate_area(*s);
    } else {
        start_alfa(*s, get_frame_time());
    }
    return result();
}

int sprite_tl_set(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_tl_set : スプライトが存在しません");
    if (!s) return result();
    const int32_t level = arg_int(call, 2);
    s->alfa.entries[0] = s->alfa.entries[1] = {level, -1};
    s->alfa.count = 1;
    s->catch_up = 1;
    s->alfa.seg_duration = 0;
    s->alfa.index = -1;
    return result();
}

int sprite_alfa_wait(const builtin_call& call) {
    return wait_while_running(call, "sprite_alfa_wait : スプライトが存在しません",
                              [](const sprite& s) { return s.alfa.state; });
}

// --- Rotation and scale.

int sprite_rotate(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_rotate : スプライトが存在しません");
    if (!s) return result();
    const float angle = arg_float(call, 2);
    const int32_t ms = call.argc >= 3 ? arg_int(call, 3) : 0;
    const bool continuous = call.argc >= 4 && arg_int(call, 4) != 0;
    // Rotation works only on a transformed sprite, so an ordinary one is switched over here and
    // stays so afterwards.
    s->transform = 1;
    s->rot_to = angle;
    s->rot_from = s->angle;
    s->rot_start = get_frame_time();
    s->rot_duration = ms;
    // State 2 is a continuous rotation and 1 a single one. A duration of 0 overrides both just
    // below: the angle is set at once and the state becomes 0.
    s->rot_state = continuous ? 2 : 1;
    if (ms == 0) {
        s->rot_state = 0;
        // Resetting the stamp marks the rendered picture as out of date, so it is done only for a
        // new angle. Comparing bits makes a NaN equal to itself, which a float comparison would
        // not, and treats 0.0 and -0.0 as different.
        if (std::bit_cast<uint32_t>(angle) != std::bit_cast<uint32_t>(s->angle)) s->render_stamp = 0;
        s->angle = s->rot_from = angle;
    }
    return result();
}

// Each axis has its own list but shares the sprite's catch_up flag. The scale of the moment
// becomes the starting point, and the easing bits of the previous segment are cleared with its
// duration.
void start_scale(sprite& s, scale_animation& a, int32_t now) {
    a.from = a.scale;
    a.state = 1;
    s.catch_up = 1;
    a.seg_duration = 0;
    a.seg_flags = 0;
    a.index = -1;
    a.seg_start = now;
}

int modify_define(const builtin_call& call, const char* message, const char* name, bool vertical) {
    sprite* s = sprite_arg(call, 1, message);
    if (!s) return result();
    if (refuse_list(name, entry_count(call), scale_capacity)) return result();
    s->transform = 1;
    // The two axes are separate animations, so defining one leaves a running list of the other
    // untouched.
    scale_animation& a = vertical ? s->ys : s->xs;
    for (int32_t i = 0; i < entry_count(call); ++i)
        a.entries[size_t(i)] = {arg_float(call, 2 + 2 * i), entry_ms(call, i)};
    a.count = entry_count(call);
    start_scale(*s, a, get_frame_time());
    return result();
}

int modify_set(const builtin_call& call, const char* message, bool vertical) {
    sprite* s = sprite_arg(call, 1, message);
    if (!s) return result();
    s->transform = 1;
    scale_animation& a = vertical ? s->ys : s->xs;
    const float scale = arg_float(call, 2);
    const int32_t ms = call.argc >= 3 ? arg_int(call, 3) : 0;
    a.entries[0] = {scale, ms};
    a.entries[1] = {scale, -1};
    a.count = 2;
    // The test is on the whole word, easing bits included: 0x40000000 has a duration of 0 but is
    // not 0, so it takes the animated path.
    if (ms == 0) {
        a.state = 0;
        // As in sprite_rotate, the picture is marked for rendering only if the bits of the scale
        // differ.
        if (std::bit_cast<uint32_t>(scale) != std::bit_cast<uint32_t>(a.scale)) s->render_stamp = 0;
        a.scale = scale;
    } else {
        start_scale(*s, a, get_frame_time());
    }
    return result();
}

// The value is a float, so it is pushed directly instead of through result, and the function
// itself returns 0 for a finished call.
int modify_get(const builtin_call& call, const char* message, bool vertical) {
    sprite* s = sprite_arg(call, 1, message);
    vm_push_float(s ? (vertical ? s->ys.scale : s->xs.scale) : 1.0f);
    return 0;
}

int sprite_xmodify_define(const builtin_call& call) {
    return modify_define(call, "sprite_xmodify_define : スプライトが存在しません", "sprite_xmodify_define", false);
}
int sprite_xmodify_set(const builtin_call& call) {
    return modify_set(call, "sprite_xmodify_set : スプライトが存在しません", false);
}
int sprite_xmodify_get(const builtin_call& call) {
    return modify_get(call, "ps_sprite_xmodify_get%: スプライトが存在しません", false);
}
int sprite_ymodify_define(const builtin_call& call) {
    return modify_define(call, "sprite_ymodify_define : スプライトが存在しません", "sprite_ymodify_define", true);
}
int sprite_ymodify_set(const builtin_call& call) {
    return modify_set(call, "sprite_ymodify_set : スプライトが存在しません", true);
}
int sprite_ymodify_get(const builtin_call& call) {
    return modify_get(call, "ps_sprite_ymodify_get%: スプライトが存在しません", true);
}

// --- Order and visibility.

// Places the sprite on top of all or at the bottom, or against ref: above (high) or below (low) the
// end of ref's group run, or of ref itself (single), taking ref's group. A reference that is the
// sprite itself changes nothing.
int priority(const builtin_call& call, const char* first_missing, const char* second_missing, bool high, bool single) {
    sprite* s = sprite_arg(call, 1, first_missing);
    if (!s) return result();
    // Without a reference the sprite goes to the very top or bottom and keeps its own group.
    if (call.argc < 2) {
        if (high)
            sprite_place_above(s, nullptr);
        else
            sprite_place_below(s, nullptr);
    } else {
        sprite* ref = sprite_arg(call, 2, second_missing);
        if (!ref) return result();
        s = sprite_find(handle_arg(call, 1));
        if (!s || ref == s) return result();
        sprite* at = ref;
        if (!single) {
            // The sprite being moved does not count as part of the run.
            for (;;) {
                sprite* n = high ? at->prev : at->next;
                // Without this hop the sprite being moved could cut the run in two. With A, S, B,
                // C from top to bottom, S in another group and C as the reference, going high
                // climbs from C to B, skips S and reaches A, so S lands above A.
                if (n == s) n = high ? s->prev : s->next;
                if (!n || n->group != ref->group) break;
                at = n;
            }
        }
        // In both modes at belongs to ref's group, so the sprite joins it and counts as part of
        // the run in later placements.
        s->group = at->group;
        if (high)
            sprite_place_above(s, at);
        else
            sprite_place_below(s, at);
    }
    sprite_invalidate_area(*s);
    return result();
}

int sprite_priority_high(const builtin_call& call) {
    return priority(call, "sprite_priority_high : 第１パラメータのスプライトが存在しません",
                    "sprite_priority_high : 第２パラメータのスプライトが存在しません", true, false);
}
int sprite_priority_high_single(const builtin_call& call) {
    return priority(call, "sprite_priority_high_single : 第１パラメータのスプライトが存在しません",
                    "sprite_priority_high_single : 第２パラメータのスプライトが存在しません", true, true);
}
int sprite_priority_low(const builtin_call& call) {
    return priority(call, "sprite_priority_low : 第１パラメータのスプライトが存在しません",
                    "sprite_priority_low : 第２パラメータのスプライトが存在しません", false, false);
}
int sprite_priority_low_single(const builtin_call& call) {
    return priority(call, "sprite_priority_low_single : 第１パラメータのスプライトが存在しません",
                    "sprite_priority_low_single : 第２パラメータのスプライトが存在しません", false, true);
}

// Each push lowers the count, and sprite_paste draws only at 0, so pushes nest: two of them need
// two pops. The guard stops at the smallest value, since going below it would be signed overflow.
void push_one(sprite& s) {
    if (s.push_count > INT32_MIN) --s.push_count;
}

// A count of 0 is never raised, so surplus pops do not build up against later pushes. The source
// rectangle is invalidated whenever the count is 0 afterwards, even if it was 0 before.
void pop_one(sprite& s) {
    if (s.push_count < 0) ++s.push_count;
    if (s.push_count == 0) page_invalidate_id(s.src_page, {s.src_x, s.src_y, s.src_w, s.src_h});
}

// No argument hides every sprite in the list, one argument hides that sprite, and more than one
// does nothing.
int sprite_push(const builtin_call& call) {
    if (call.argc == 0) {
        for (sprite* s = sprite_list_head(); s; s = s->next) push_one(*s);
    } else if (call.argc == 1) {
        if (sprite* s = sprite_arg(call, 1, "sprite_push: スプライトが存在しません")) push_one(*s);
    }
    return result();
}

int sprite_pop(const builtin_call& call) {
    if (call.argc == 0) {
        for (sprite* s = sprite_list_head(); s; s = s->next) pop_one(*s);
    } else if (call.argc == 1) {
        if (sprite* s = sprite_arg(call, 1, "sprite_pop: スプライトが存在しません")) pop_one(*s);
    }
    return result();
}

// --- Drawing and invalidation.

int sprite_paste(const builtin_call& call) {
    sprite* s = sprite_arg(call, 1, "sprite_paste : スプライトが存在しません");
    if (!s) return result();
    const uint32_t target_id = handle_arg(call, 2);
    if (!page_find(target_id)) {
        report_error("sprite_paste : 出力先ページが存在しません");
        return result();
    }
    s = sprite_find(handle_arg(call, 1));
    if (!s) return result();
    // Brings the position up to the frame time first, so a paste without coordinates uses where
    // the sprite should be now.
    sprite_move_step(*s, get_frame_time());
    // A stamp of 0 means the rendered picture is out of date; sprite_update has to renew it before
    // the render fields are read below.
    if (s->transform && s->render_stamp == 0) sprite_update(*s);

    // 64-bit values keep the centring and the cuts at the page edges from overflowing with extreme
    // script coordinates.
    int64_t x, y;
    if (call.argc < 4) {
        x = s->transform ? s->render_x : s->x;
        y = s->transform ? s->render_y : s->y;
    } else {
        x = arg_int(call, 3);
        y = arg_int(call, 4);
        // For a transformed sprite the given point is the centre of the picture: rendered 101 wide
        // and pasted at 200, it starts at 200 - 50 = 150.
        if (s->transform) {
            x -= s->render_w / 2;
            y -= s->render_h / 2;
        }
    }
    // Tested only after the move step, so a hidden or fully transparent sprite still has its move
    // brought up to date.
    if (s->push_count != 0 || s->transparency == 255) return result();
    const page* src = page_find(s->transform ? s->render_page : s->src_page);
    if (!src) return result();
    page_rect r =
        s->transform ? page_rect{0, 0, s->render_w, s->render_h} : page_rect{s->src_x, s->src_y, s->src_w, s->src_h};
    if (clip_rect(*src, r)) return result();
    page* target = page_find(target_id);
    int64_t sx = r.x, sy = r.y, w = r.w, h = r.h;
    // Cuts what lies left of the page: x -30 with width 100 and source x 0 becomes x 0, width 70
    // and source x 30.
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    // Cuts at the right and bottom: on a page 640 wide, x 600 with width 100 leaves 40. A start
    // beyond the edge gives a negative size, which the next test catches.
    w = std::min<int64_t>(w, target->width - x);
    h = std::min<int64_t>(h, target->height - y);
    if (w < 1 || h < 1) return result();
    // After the cuts the rectangle lies inside the target page, so narrowing to 32 bits loses
    // nothing. The source uses the same size, which makes the blit one to one.
    const page_rect drawn{int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
    sprite_blit(*src, {int32_t(sx), int32_t(sy), drawn.w, drawn.h}, *target, drawn, s->transparency);
    page_invalidate(target, drawn);
    return result();
}

// Argument 1 is a page here, not a sprite. Fewer than five arguments mean the whole page, so an
// incomplete rectangle is ignored rather than reported.
int invalidate_rect(const builtin_call& call) {
    page* p = page_find(handle_arg(call, 1));
    if (!p) {
        report_error("invalidate_rect : ページが存在しません");
        return result();
    }
    const page_rect r = call.argc < 5
                            ? page_rect{0, 0, p->width, p->height}
                            : page_rect{arg_int(call, 2), arg_int(call, 3), arg_int(call, 4), arg_int(call, 5)};
    page_invalidate(p, r);
    return result();
}

// --- The update lock and the screen size.

int sprite_update_lock(const builtin_call&) {
    // The lock is a running sum, not a flag: two locks need two unlocks before
    // sprite_update_lock_get is back at 0.
    sprite_update_lock_add(1);
    return result();
}

int sprite_update_unlock(const builtin_call&) {
    sprite_update_lock_add(-1);
    return result();
}

int screen_get_width(const builtin_call&) { return result(window_client_width()); }
int screen_get_height(const builtin_call&) { return result(window_client_height()); }

// The names must match what scripts call, including the percent sign that ends both scale getters.
// Being constexpr, the table can be checked while compiling.
constexpr std::array sprite_builtin_table = {
    builtin("sprite_create", sprite_create),
    builtin("sprite_create_transform", sprite_create_transform),
    builtin("sprite_create_file", sprite_create_file),
    builtin("sprite_create_file_transform", sprite_create_file_transform),
    builtin("sprite_release", sprite_release),
    builtin("sprite_page_auto_release", sprite_page_auto_release),
    builtin("sprite_exists", sprite_exists),
    builtin("sprite_get_page", sprite_get_page),
    builtin("sprite_get_pos_x", sprite_get_pos_x),
    builtin("sprite_get_pos_y", sprite_get_pos_y),
    builtin("sprite_len_x", sprite_len_x),
    builtin("sprite_len_y", sprite_len_y),
    builtin("is_sprite_move", is_sprite_move),
    builtin("sprite_clip", sprite_clip),
    builtin("sprite_move", sprite_move),
    builtin("sprite_move_wait", sprite_move_wait),
    builtin("sprite_animate_define", sprite_animate_define),
    builtin("sprite_animate_define_sync", sprite_animate_define_sync),
    builtin("sprite_animate_add", sprite_animate_add),
    builtin("sprite_animate_wait", sprite_animate_wait),
    builtin("sprite_set_smooth_animation", sprite_set_smooth_animation),
    builtin("sprite_alfa_define", sprite_alfa_define),
    builtin("sprite_alfa_define_sync", sprite_alfa_define_sync),
    builtin("sprite_alfa_set", sprite_alfa_set),
    builtin("sprite_tl_set", sprite_tl_set),
    builtin("sprite_alfa_wait", sprite_alfa_wait),
    builtin("sprite_rotate", sprite_rotate),
    builtin("sprite_xmodify_define", sprite_xmodify_define),
    builtin("sprite_xmodify_set", sprite_xmodify_set),
    builtin("sprite_xmodify_get%", sprite_xmodify_get),
    builtin("sprite_ymodify_define", sprite_ymodify_define),
    builtin("sprite_ymodify_set", sprite_ymodify_set),
    builtin("sprite_ymodify_get%", sprite_ymodify_get),
    builtin("sprite_priority_high", sprite_priority_high),
    builtin("sprite_priority_high_single", sprite_priority_high_single),
    builtin("sprite_priority_low", sprite_priority_low),
    builtin("sprite_priority_low_single", sprite_priority_low_single),
    builtin("sprite_push", sprite_push),
    builtin("sprite_pop", sprite_pop),
    builtin("sprite_paste", sprite_paste),
    builtin("invalidate_rect", invalidate_rect),
    builtin("sprite_update_lock", sprite_update_lock),
    builtin("sprite_update_unlock", sprite_update_unlock),
    builtin("screen_get_width", screen_get_width),
    builtin("screen_get_height", screen_get_height),
};
// Two entries with the same name stop the build, so a script name cannot become ambiguous.
static_assert(names_unique(sprite_builtin_table));
// Adding or removing a built-in means changing this number too, which catches an entry lost by
// accident.
static_assert(sprite_builtin_table.size() == 45);

}  // namespace

// The span points into the table, which lives as long as the program, so callers may keep it.
std::span<const builtin_entry> sprite_builtins() { return sprite_builtin_table; }

void sprite_builtins_register() { builtin_register_table(sprite_builtin_table); }
