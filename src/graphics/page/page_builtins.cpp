// The page, picture and view built-ins.
//
// Every built-in looks its handles up first; a missing page is reported with the built-in's own text
// and the result is the fallback (0, or the 1 x 1 stand-in of the file creators). Pages made here have
// keep 0. A creator that cannot make its page (memory, or a size past the limit every picture has)
// pushes 0: the allocator has told the user about memory, the debug log about a size.
//
// Sizes, scales and offsets from scripts are checked before they reach the pages, the presentation or
// the geometry: a size below 1 counts as 1, a view or window side as at most view_side_max, a scroll
// offset lies within +-view_offset_max, and a zoom that is not positive (or a float that is not a
// finite number in range) stands for scale 1.
#include "graphics/page/page_builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/report_error.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/image/image_decode.h"
#include "graphics/image/image_name.h"
#include "graphics/image/kwt_image.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_present.h"
#include "platform/os_window.h"

using namespace builtins;

namespace {

// Picture names are held in a buffer of this many bytes with their terminator: a longer name cannot
// name a picture.
constexpr std::size_t picture_name_size = 264;
// No display or window is larger; nor does any view scroll farther.
constexpr int32_t view_side_max = 8192;
constexpr int32_t view_offset_max = 1 << 16;

// The view rectangle of set_view_rect; until the first call, the screen size at the origin.
struct view_rect_slot {
    bool set = false;
    page_rect rect{};
};
view_rect_slot view;

uint32_t handle_arg(const builtin_call& call, int k) { return uint32_t(arg_int(call, k)); }

int32_t view_side(int32_t v) { return std::clamp(v, 1, view_side_max); }
int32_t view_offset(int32_t v) { return std::clamp(v, -view_offset_max, view_offset_max); }
// A zoom in thousandths as a multiplier; the presentation counts one that is not positive as 1.
double zoom_scale(int32_t thousandths) { return thousandths / 1000.0; }

// resolve_image_file for a script's picture name: a name too long for the name buffer resolves to
// nothing (out is then its base name, for the report).
int picture_resolve(const std::string& name, std::string& out) {
    if (name.size() >= picture_name_size) {
        out = image_base_name(name);
        return -1;
    }
    return resolve_image_file(name, out);
}

// The transparency picture of a picture: its base name with "_" added.
std::string mask_name_of(std::string_view name) { return image_base_name(name) + "_"; }

// Whether a loaded "_" picture can serve as the transparency of a picture of w x h.
bool mask_fits(const page* mask, int32_t w, int32_t h) {
    return mask && mask->bits == 8 && mask->width == w && mask->height == h;
}

// A size a script asks a page for; past the limit of every picture the creators refuse it.
bool page_size_allowed(const char* name, int32_t w, int32_t h) {
    if (image_size_allowed(w, h)) return true;
    report_error_log_only("%s : a page of %d x %d is past the size limit", name, w, h);
    return false;
}

// Attaches a new cleared 8-bit page of the page's size as its owned alfapage (all opaque). False,
// with the page freed, when none can be made.
bool attach_cleared_alfapage(uint32_t id) {
    page* p = page_find(id);
    page* alfa = page_create8_clear(p->width, p->height, 0);
    p = page_find(id);
    if (!alfa) {
        page_free(p, 1);
        return false;
    }
    p->alfapage = alfa->id;
    p->owns_alfapage = 1;
    return true;
}

// --- Creation.

struct creator_texts {
    const char* name;
    const char* size_message;
};

uint32_t create_page(const builtin_call& call, const creator_texts& t, bool with_alfa) {
    int32_t w = arg_int(call, 1), h = arg_int(call, 2);
    const bool is32 = call.argc < 3 || arg_int(call, 3) != 0;
    if (w < 1 || h < 1) {
        report_error("%s", t.size_message);
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    if (!page_size_allowed(t.name, w, h)) return 0;
    page* p = is32 ? page_create32_clear(w, h, 0) : page_create8_clear(w, h, 0);
    if (!p) return 0;
    const uint32_t id = p->id;
    if (with_alfa && !attach_cleared_alfapage(id)) return 0;
    return id;
}

int page_create(const builtin_call& call) {
    static constexpr creator_texts t = {"page_create", "page_create : 大きさが０以下のページは作成できません"};
    return result(int32_t(create_page(call, t, false)));
}

int page_create_withalfa(const builtin_call& call) {
    static constexpr creator_texts t = {"page_create_withalfa",
                                        "page_create_withalfa : 大きさが０以下のページは作成できません"};
    return result(int32_t(create_page(call, t, true)));
}

// The "_" picture of name as the owned alfapage of the page just loaded from it: the loaded picture
// when it is an 8-bit page of the page's size, else a cleared one. False, with the page freed, when
// no alfapage can be made.
bool attach_file_alfapage(uint32_t id, const std::string& name) {
    std::string mask_file;
    if (picture_resolve(mask_name_of(name), mask_file) == 0) {
        page* mask = load_image_page(mask_file);
        page* p = page_find(id);
        if (mask_fits(mask, p->width, p->height)) {
            p->alfapage = mask->id;
            p->owns_alfapage = 1;
            return true;
        }
        page_free(mask, 1);
    }
    return attach_cleared_alfapage(id);
}

uint32_t create_page_from_file(const builtin_call& call, const char* missing_format, bool with_alfa) {
    const std::string name = arg_text(call, 1);
    std::string file;
    if (picture_resolve(name, file) != 0) {
        report_error(missing_format, file.c_str());
        page* stand_in = is_mask_name(file) ? page_create8_clear(1, 1, 0) : page_create32_clear(1, 1, 0);
        return stand_in ? stand_in->id : 0;
    }
    page* p = load_image_page(file);
    if (!p) return 0;
    const uint32_t id = p->id;
    if (with_alfa && !attach_file_alfapage(id, name)) return 0;
    return id;
}

int page_create_file(const builtin_call& call) {
    return result(int32_t(create_page_from_file(call, "page_create_file : ファイル[%s]が存在しません", false)));
}

int page_create_file_withalfa(const builtin_call& call) {
    return result(
        int32_t(create_page_from_file(call, "page_create_file_withalfa : ファイル[%s]が存在しません", true)));
}

// --- Questions and settings of one page.

// The page of argument 1, or nullptr after reporting the message.
page* page_arg(const builtin_call& call, const char* message) {
    page* p = page_find(handle_arg(call, 1));
    if (!p) report_error("%s", message);
    return p;
}

int page_drawmode(const builtin_call& call) {
    page* p = page_arg(call, "page_drawmode : ページが存在しません");
    if (!p) return result();
    if (p->bits == 8) {
        report_error("page_drawmode : ８ビットページは変更できません");
        return result();
    }
    const int32_t mode = arg_int(call, 2);
    if (mode != p->draw_mode) {
        p->draw_mode = mode;
        page_invalidate(p, {0, 0, p->width, p->height});
    }
    return result();
}

int page_exist(const builtin_call& call) { return result(page_find(handle_arg(call, 1)) ? 1 : 0); }

int page_len_x(const builtin_call& call) {
    const page* p = page_arg(call, "page_len_x : ページが存在しません");
    return result(p ? p->width : 0);
}

int page_len_y(const builtin_call& call) {
    const page* p = page_arg(call, "page_len_y : ページが存在しません");
    return result(p ? p->height : 0);
}

int page_release(const builtin_call& call) {
    page* p = page_arg(call, "page_release : ページが存在しません");
    if (!p) return result();
    if (page_used_by_sprite(p->id)) {
        report_error("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください");
        return result();
    }
    // The page goes first; its owned alfapage only with it, so a kept page keeps its transparency.
    const uint32_t alfa = p->owns_alfapage ? p->alfapage : 0;
    if (page_free(p, 0) == 0 && alfa) page_free(page_find(alfa), 0);
    return result();
}

int page_set_antidata(const builtin_call& call) {
    page* p = page_arg(call, "page_set_antidata : 設定の親ページが存在しません");
    if (!p) return result();
    const uint32_t alfa_id = handle_arg(call, 2);
    if (alfa_id) {
        const page* a = page_find(alfa_id);
        if (!a) {
            report_error("page_set_antidata : αページが存在しません");
            return result();
        }
        if (a->bits != 8) {
            report_error("page_set_antidata : αデータのページは８ビットで無いといけません");
            return result();
        }
        if (a->width != p->width || a->height != p->height) {
            report_error("page_set_antidata : ページの大きさをそろえる必要が有ります。");
            return result();
        }
    }
    // Attaching the alfapage a page has already changes nothing (freeing it would leave the page
    // pointing at a freed one).
    if (alfa_id && alfa_id == p->alfapage) return result();
    const uint32_t previous = p->owns_alfapage ? p->alfapage : 0;
    p->alfapage = alfa_id;
    p->owns_alfapage = 0;
    if (previous) page_free(page_find(previous), 0);
    return result();
}

int get_alfapage(const builtin_call& call) {
    const uint32_t handle = handle_arg(call, 1);
    const page* p = page_find(handle);
    if (!p) {
        if (const sprite* s = sprite_find(handle)) p = page_find(s->src_page);
    }
    if (!p) {
        report_error("get_alfapage : 指定ページが存在しません");
        return result();
    }
    const page* a = page_alfapage(*p);
    return result(a ? int32_t(a->id) : 0);
}

// --- Pictures by name.

int pic_exist(const builtin_call& call) {
    std::string file;
    return result(picture_resolve(arg_text(call, 1), file) == 0 ? 1 : 0);
}

// The width or height of a picture. A development run asks until the file is there (Retry looks
// again, Cancel ends the program); a packaged run gives 1.
int picture_side(const builtin_call& call, const char* missing_format, bool height) {
    const std::string name = arg_text(call, 1);
    std::string file;
    while (picture_resolve(name, file) != 0) {
        if (run_mode == 1) return result(1);
        report_error(missing_format, file.c_str());
    }
    return result(height ? image_height_by_name(file) : image_width_by_name(file));
}

int pic_len_x(const builtin_call& call) {
    return picture_side(call, "pic_len_x : ファイル[%s]が存在しません", false);
}

int pic_len_y(const builtin_call& call) {
    return picture_side(call, "pic_len_y : ファイル[%s]が存在しません", true);
}

// Draws the picture, through its mask when there is one, onto the page at (x, y).
void unpack_onto(uint32_t target, uint32_t picture, uint32_t mask, int32_t x, int32_t y) {
    page* dest = page_find(target);
    page* pic = page_find(picture);
    if (!dest || !pic) return;
    page_rect from{0, 0, pic->width, pic->height}, to{x, y, 0, 0};
    if (clip_copy_rects(*pic, from, *dest, to) != 0) return;
    if (page* m = page_find(mask)) {
        // The mask serves as the picture's alfapage for this one copy; a cached picture keeps its own.
        const uint32_t own = pic->alfapage;
        pic->alfapage = m->id;
        page_alpha_copy(*pic, from, *dest, to, 0);
        pic->alfapage = own;
    } else {
        page_copy(*pic, from, *dest, to);
    }
    page_invalidate(dest, to);
}

int pic_unpack(const builtin_call& call) {
    const uint32_t target = handle_arg(call, 1);
    const std::string name = arg_text(call, 2);
    const int32_t x = call.argc < 3 ? 0 : arg_int(call, 3);
    const int32_t y = call.argc < 4 ? 0 : arg_int(call, 4);
    if (!page_find(target)) {
        report_error("pic_unpack : ページが存在しません");
        return result();
    }
    std::string file;
    if (picture_resolve(name, file) != 0) {
        report_error("pic_unpack : ファイル[%s]が存在しません", file.c_str());
        return result();
    }
    if (image_is_truecolour(file) && page_find(target)->bits == 8) {
        report_error("pic_unpack : ファイル[%s]を8bitページに転送しています", file.c_str());
        return result();
    }
    // The mask comes first and as a page of its own: loading a picture may evict cached pages, and
    // nothing is loaded after the picture, so both stay while they are drawn.
    uint32_t mask = 0;
    std::string mask_file;
    if (picture_resolve(mask_name_of(file), mask_file) == 0) {
        if (page* m = load_image_page(mask_file)) mask = m->id;
    }
    page* pic = load_image_page_cached(file);
    const uint32_t picture = pic ? pic->id : 0;
    page* m = page_find(mask);
    if (m && (!pic || !mask_fits(m, pic->width, pic->height))) {
        page_free(m, 1);
        mask = 0;
    }
    unpack_onto(target, picture, mask, x, y);
    page_free(page_find(mask), 1);
    page_free(page_find(picture), 0);  // a cached picture stays in the cache
    return result();
}

int set_image_key(const builtin_call& call) {
    const std::string text = arg_text(call, 1);
    if (!text.empty()) image_key_set(text);
    return result();
}

// --- The view.

page_rect stored_view() {
    if (view.set) return view.rect;
    return {0, 0, view_side(env_client_width()), view_side(env_client_height())};
}

int set_view_rect(const builtin_call& call) {
    const int32_t w = view_side(arg_int(call, 1)), h = view_side(arg_int(call, 2));
    const int32_t x = call.argc < 3 ? 0 : view_offset(arg_int(call, 3));
    const int32_t y = call.argc < 4 ? 0 : view_offset(arg_int(call, 4));
    view = {true, {x, y, w, h}};
    set_screen_layout(x, y, w, h, -1.0, -1.0);
    screen_page_clear();
    return result();
}

// The main window at its own top-left corner with the size the geometry gives it: the windowed
// rectangle, or the full-screen rectangle in full screen.
void window_place_at_corner() {
    if (is_fullscreen()) {
        window_move_to_state();
        return;
    }
    const os_window win = main_window();
    const os_rect r = os_window_rect(win), size = window_geometry.window_rect;
    os_window_place(win, {r.left, r.top, r.left + size.width(), r.top + size.height()});
}

int set_window_size(const builtin_call& call) {
    const int32_t w = view_side(arg_int(call, 1)), h = view_side(arg_int(call, 2));
    const int32_t zoom_x = call.argc < 3 ? 1000 : arg_int(call, 3);
    const int32_t zoom_y = call.argc < 4 ? 1000 : arg_int(call, 4);
    const page_rect v = stored_view();
    set_screen_layout(v.x, v.y, v.w, v.h, zoom_scale(zoom_x), zoom_scale(zoom_y));
    screen_page_clear();
    const int32_t status_flag = run_mode == 1 ? 0 : 1;
    window_set_client_size(w, h, status_flag);
    // The windowed rectangle follows the new size in a packaged run too, or the window would keep
    // its old size around the new logical screen.
    if (status_flag == 0) window_rects_compute();
    window_place_at_corner();
    menu_bar_height_update();
    window_place_at_corner();
    return result();
}

int set_view_offset(const builtin_call& call) {
    set_screen_scroll(view_offset(arg_int(call, 1)), view_offset(arg_int(call, 2)));
    return result();
}

// The factor in thousandths, made even; a factor that is not a finite number in range is 1.0.
int32_t even_zoom(float factor) {
    const double z = std::trunc(double(factor) * 1000.0);
    if (!std::isfinite(z) || z < -2147483648.0 || z > 2147483647.0) return 1000;
    const int32_t even = int32_t(z);
    return even % 2 != 0 ? even - 1 : even;
}

int set_zoom(const builtin_call& call) {
    const int32_t z = even_zoom(arg_float(call, 1));
    const int64_t cw = env_client_width(), ch = env_client_height();
    // -trunc((CLIENT - z) / 2) always fits: |CLIENT - z| < 2^32.
    const int32_t x = int32_t(-((cw - z) / 2)), y = int32_t(-((ch - z) / 2));
    set_screen_layout(x, y, view_side(int32_t(cw)), view_side(int32_t(ch)), zoom_scale(z), zoom_scale(z));
    return result();
}

int get_fullscreen_width(const builtin_call& call) {
    return result(fullscreen_width_pick(view_side(arg_int(call, 1)), view_side(arg_int(call, 2))));
}

int get_fullscreen_height(const builtin_call& call) {
    return result(fullscreen_height_pick(view_side(arg_int(call, 1)), view_side(arg_int(call, 2))));
}

constexpr std::array page_builtin_table = {
    builtin("page_create", page_create),
    builtin("page_create_withalfa", page_create_withalfa),
    builtin("page_create_file", page_create_file),
    builtin("page_create_file_withalfa", page_create_file_withalfa),
    builtin("page_drawmode", page_drawmode),
    builtin("page_exist", page_exist),
    builtin("page_len_x", page_len_x),
    builtin("page_len_y", page_len_y),
    builtin("page_release", page_release),
    builtin("page_set_antidata", page_set_antidata),
    builtin("get_alfapage", get_alfapage),
    builtin("pic_exist", pic_exist),
    builtin("pic_len_x", pic_len_x),
    builtin("pic_len_y", pic_len_y),
    builtin("pic_unpack", pic_unpack),
    builtin("set_image_key", set_image_key),
    builtin("set_view_rect", set_view_rect),
    builtin("set_window_size", set_window_size),
    builtin("set_view_offset", set_view_offset),
    builtin("set_zoom", set_zoom),
    builtin("get_fullscreen_width", get_fullscreen_width),
    builtin("get_fullscreen_height", get_fullscreen_height),
};
static_assert(names_unique(page_builtin_table));

}  // namespace

std::span<const builtin_entry> page_builtins() { return page_builtin_table; }

void page_builtins_register() { builtin_register_table(page_builtin_table); }

void page_builtins_reset() { view = {}; }
