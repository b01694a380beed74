// The per-frame animation steps of a sprite.
#include "graphics/sprite/sprite_animation.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite_internal.h"

namespace {

constexpr double pi = 3.1415926535;
// The most segments one step walks past.
constexpr int max_segments_per_step = 100;
// A cross-fade buffer is refreshed at most this often unless the cel changed.
constexpr int32_t smooth_refresh_ms = 50;

// The segment walk shared by the cel, transparency and scale lists. leave(a) runs when a segment
// is left (the start value of the next one is taken from it); enter(a, d) takes the raw ms of the
// entry entered as the segment's duration. Returns the time elapsed in the current segment.
template <class Animation, class Leave, class Enter>
int32_t walk(Animation& a, int32_t now, Leave leave, Enter enter) {
    int32_t e = elapsed_since(now, a.seg_start);
    if (a.state == 0) return e;
    if (a.count <= 0) {
        a.state = 0;
        return 0;
    }
    // A new list has a segment duration of 0, so this test lets its first step through to enter
    // entry 0.
    if (e < a.seg_duration) return e;
    // Time left over from one segment is carried into the next, so a late frame skips cels instead
    // of slowing the animation. With entries of 40 ms each and 100 ms elapsed in entry 0, e
    // becomes 60 in entry 1, then 20 in entry 2, where the walk stops. The step limit ends the
    // loop for a list whose entries all last 0 ms.
    for (int step = 0; step < max_segments_per_step; ++step) {
        e -= a.seg_duration;
        // At index -1 no entry has been shown yet, so the start value set with the list stays in
        // force.
        if (a.index >= 0) leave(a);
        a.index += 1;
        if (a.index >= a.count) {
            a.index = 0;
            a.state = 2;
        }
        int32_t d = a.entries[size_t(a.index)].ms;
        // The index stays on the ending entry, so callers still apply its value after the state
        // has become 0. enter is not called, which leaves the previous segment's duration in
        // place.
        if (d < 0) {
            a.state = 0;
            e = 0;
            break;
        }
        enter(a, d);
        if (e < a.seg_duration) break;
    }
    // The start is dated back by the leftover time, which keeps the list in step with the clock
    // whatever the frame rate.
    a.seg_start = wrap_sub(now, e);
    return e;
}

void plain_duration(auto& a, int32_t d) { a.seg_duration = d; }

// Compared bit for bit, so that a NaN value cannot make every frame render again.
bool differs(float a, float b) { return std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b); }

void invalidate_source(const sprite& s) { page_invalidate_id(s.src_page, {s.src_x, s.src_y, s.src_w, s.src_h}); }

// The curve from a to b at t of d, linear, in or out, in double precision.
double ease_value(ease_kind kind, double a, double b, double t, double d) {
    return a + (b - a) * ease_factor(kind, t, d);
}

}  // namespace

// When both bits of an axis are set, easing in wins.
ease_kind ease_of(uint32_t flags, bool vertical) {
    uint32_t in = vertical ? ease_y_in : ease_x_in, out = vertical ? ease_y_out : ease_x_out;
    if (flags & in) return ease_kind::in;
    if (flags & out) return ease_kind::out;
    return ease_kind::linear;
}

// Maps time t of d to a share of the way: halfway through, in gives about 0.29, out about 0.71 and
// linear 0.5. d must not be 0; callers handle zero durations themselves.
double ease_factor(ease_kind kind, double t, double d) {
    switch (kind) {
        case ease_kind::in: return 1.0 - std::sin(((d - t) * pi / d) * 0.5);
        case ease_kind::out: return std::sin((t * pi / d) * 0.5);
        case ease_kind::linear: break;
    }
    return t / d;
}

// A start that lies after now counts by its distance, so the result is never negative. INT32_MIN
// has no positive counterpart and becomes INT32_MAX.
int32_t elapsed_since(int32_t now, int32_t start) {
    int32_t d = wrap_sub(now, start);
    if (d >= 0) return d;
    return d == INT32_MIN ? INT32_MAX : -d;
}

void sprite_cel_position(const sprite& s, int32_t frame, int32_t& x, int32_t& y) {
    if (frame == -2) {
        x = s.cel_origin_x;
        y = s.cel_origin_y;
        return;
    }
    const page* src = page_find(s.src_page);
    // Only whole cels count as columns: a page 320 wide with cels 100 wide has 3, so frame 7 lies
    // in column 1 of row 2, at x 100. A missing page or one narrower than a cel counts as one
    // column, which also keeps the divisions below valid.
    int32_t m = src ? src->width / s.src_w : 0;
    if (m < 1) m = 1;
    x = int32_t(uint32_t(s.src_w) * uint32_t(frame % m));
    y = int32_t(uint32_t(frame / m) * uint32_t(s.src_h));
}

void sprite_move_step(sprite& s, int32_t now) {
    if (s.move_state != 1) return;
    int32_t a = wrap_sub(now, s.move_start);
    // Clamping the time makes the last step land on the end position however late the frame comes.
    if (a >= s.move_duration) {
        s.move_state = 2;
        a = s.move_duration;
    }
    int32_t nx, ny, old_x, old_y;
    if (s.move_duration != 0) {
        const double d = s.move_duration, t = a;
        double ox = ease_value(ease_of(s.move_flags, false), 0.0, s.move_dx, t, d);
        double oy = ease_value(ease_of(s.move_flags, true), 0.0, s.move_dy, t, d);
        nx = saturating_trunc(s.move_from_x + ox);
        ny = saturating_trunc(s.move_from_y + oy);
        old_x = s.x;
        old_y = s.y;
    } else {
        nx = wrap_add(s.move_from_x, s.move_dx);
        ny = wrap_add(s.move_from_y, s.move_dy);
        old_x = s.move_from_x;
        old_y = s.move_from_y;
    }
    // Slow moves often stay on the same whole pixel; such frames cause no redraw.
    if (nx == s.x && ny == s.y) return;
    // A transformed sprite is only marked for rendering again here; its destination is not flagged
    // in this step.
    if (s.transform) {
        s.x = nx;
        s.y = ny;
        s.render_stamp = 0;
    } else {
        // Both the old and the new rectangle must be flagged, or the sprite would leave its old
        // image behind.
        page_invalidate_id(s.dest_page, {old_x, old_y, s.src_w, s.src_h});
        s.x = nx;
        s.y = ny;
        page_invalidate_id(s.dest_page, {nx, ny, s.src_w, s.src_h});
    }
    s.touched = 1;
}

void sprite_cel_step(sprite& s, int32_t now) {
    cel_animation& c = s.cel;
    if (c.state == 0) return;
    // Leaving early within a segment matters for cross-fading: everything below marks the cel as
    // changed.
    if (elapsed_since(now, c.seg_start) < c.seg_duration) return;
    // The frame is read before the walk moves the index. On the first step there is none, so even
    // frame 0 is drawn.
    const bool had_frame = c.index >= 0 && c.index < c.count;
    const int32_t remembered = had_frame ? c.entries[size_t(c.index)].frame : 0;
    int32_t e = walk(
        c, now, [](cel_animation&) {}, [](cel_animation& a, int32_t d) { plain_duration(a, d); });
    s.smooth_cel_changed = 1;
    c.seg_start = s.smooth_last = wrap_sub(now, e);
    if (c.index < 0 || c.index >= int32_t(c.entries.size())) return;
    const int32_t f = c.entries[size_t(c.index)].frame;
    sprite_cel_position(s, f, s.src_x, s.src_y);
    // Neighbouring entries with the same frame, or a list with a single cel, need no redraw.
    if (had_frame && f == remembered) return;
    s.render_stamp = 0;
    if (!s.touched) {
        s.touched = 1;
        invalidate_source(s);
    }
}

void sprite_smooth_step(sprite& s, int32_t now) {
    if (!s.smooth) return;
    if (!s.smooth_cel_changed && elapsed_since(now, s.smooth_last) < smooth_refresh_ms) return;
    s.smooth_last = now;
    const cel_animation& c = s.cel;
    if (s.smooth_cel_changed) {
        int32_t next = c.index + 1;
        // After the last cel the fade leads back to the first.
        if (next >= c.count || next < 0 || next >= int32_t(c.entries.size())) next = 0;
        sprite_cel_position(s, c.entries[size_t(next)].frame, s.next_cel_x, s.next_cel_y);
        s.render_stamp = 0;
    } else if (s.src_x == s.next_cel_x && s.src_y == s.next_cel_y) {
        return;
    }
    s.smooth_cel_changed = 0;

    const page* src = page_find(s.src_page);
    page* buffer = page_find(s.smooth_page);
    if (src && buffer) {
        const page* src_alfa = page_alfapage(*src);
        page* buffer_alfa = page_alfapage(*buffer);
        const page_rect current{s.src_x, s.src_y, s.src_w, s.src_h};
        const page_rect next{s.next_cel_x, s.next_cel_y, s.src_w, s.src_h};
        const page_rect origin{0, 0, s.src_w, s.src_h};
        page_copy(*src, current, *buffer, origin);
        if (src_alfa && buffer_alfa) page_copy(*src_alfa, current, *buffer_alfa, origin);
        int64_t d = c.seg_duration < 2 ? 1 : c.seg_duration;
        // The level falls from 255 to 0 over the segment, bringing in the next cel: 50 ms into 200
        // ms gives 255 - 63 = 192. At 255, or once the list has stopped, the buffer keeps the
        // plain current cel.
        int64_t level = 255 - int64_t(elapsed_since(now, c.seg_start)) * 255 / d;
        level = std::clamp<int64_t>(level, 0, 255);
        if (c.state != 0 && level != 255) {
            page_blend_copy(*src, next, *buffer, origin, int32_t(level));
            if (src_alfa && buffer_alfa) page_blend_copy(*src_alfa, next, *buffer_alfa, origin, int32_t(level));
        }
    }
    if (!s.touched) {
        s.touched = 1;
        invalidate_source(s);
    }
}

void sprite_alfa_step(sprite& s, int32_t now) {
    alfa_animation& a = s.alfa;
    if (a.state == 0) return;
    int32_t e = walk(
        a, now, [](alfa_animation& w) { w.from = w.entries[size_t(w.index)].level; },
        [](alfa_animation& w, int32_t d) { plain_duration(w, d); });
    if (a.index < 0) return;
    const alfa_entry& target = a.entries[size_t(a.index)];
    int64_t level = target.level;
    if (target.ms > 0 && a.seg_duration > 0) {
        const int64_t d = a.seg_duration;
        // Weighted mean in 64 bits: from 0 to 200 over 400 ms, 100 ms in gives 50.
        level = ((d - e) * a.from + int64_t(e) * target.level) / d;
    }
    level = std::clamp<int64_t>(level, 0, 255);
    if (level == s.transparency) return;
    s.transparency = int32_t(level);
    if (s.touched) return;
    // A new level leaves the rendered image valid, so its area is flagged without rendering again.
    if (s.transform) {
        page_invalidate_id(s.render_page, {0, 0, s.render_w, s.render_h});
    } else {
        s.touched = 1;
        invalidate_source(s);
    }
}

void sprite_rotation_step(sprite& s, int32_t now) {
    if (s.rot_state == 0) return;
    int32_t e = elapsed_since(now, s.rot_start);
    // Only a timed turn is clamped and stopped. A continuous one runs on past rot_to at the same
    // speed: 0 to 360 in 1000 ms stands at 540 after 1500 ms.
    if (s.rot_state == 1) {
        e = std::min(e, s.rot_duration);
        if (e == s.rot_duration) s.rot_state = 0;
    }
    float angle = s.rot_to;
    if (s.rot_duration != 0) {
        const float difference = s.rot_to - s.rot_from;
        angle = float(double(difference) / double(s.rot_duration) * double(e) + double(s.rot_from));
    }
    if (differs(angle, s.angle)) {
        s.angle = angle;
        s.render_stamp = 0;
    }
}

void sprite_scale_step(sprite& s, scale_animation& a, bool vertical, int32_t now) {
    if (a.state == 0) return;
    int32_t e = walk(
        a, now, [](scale_animation& w) { w.from = w.entries[size_t(w.index)].scale; },
        [](scale_animation& w, int32_t d) {
            // The raw ms carries the easing bits too, so they are split off before the value
            // serves as a duration.
            w.seg_duration = int32_t(uint32_t(d) & duration_mask);
            w.seg_flags = uint32_t(d) & easing_mask;
        });
    if (a.index < 0) return;
    const scale_entry& target = a.entries[size_t(a.index)];
    float scale = target.scale;
    const int32_t d = a.seg_duration;
    if (target.ms >= 1 && d > 0) {
        const int32_t t = std::clamp(e, 0, d);
        const ease_kind kind = ease_of(a.seg_flags, vertical);
        if (kind == ease_kind::linear) {
            scale = (float(d - t) * a.from + target.scale * float(t)) / float(d);
        } else {
            const float difference = target.scale - a.from;
            scale = a.from + float(double(difference) * ease_factor(kind, t, d));
        }
    }
    // Only a changed scale costs a new rendering; a held one leaves the stamp alone.
    if (differs(scale, a.scale)) {
        a.scale = scale;
        s.render_stamp = 0;
    }
}
