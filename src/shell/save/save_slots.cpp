/*
 * Turns slot codes into file paths and does the work behind the save built-ins, the quick save and
 * the quick load. Title, date and thumbnail readers go to the slot's file afresh on each call and
 * return something empty when it does not serve. Saving hands a path to save_file_write, while
 * loading only stages the file and sets a stop code and load_pending, so the running state is not
 * replaced inside these functions. They share the flags of save_state, the header and thumbnail of
 * the next save, and the QuickNum registry value, which names the newest quick file.
 */
#include "shell/save/save_slots.h"

#include <array>
#include <cstring>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/byte_reader.h"
#include "core/files/save_path.h"
#include "core/vm/main_loop.h"
#include "core/vm/stop_code.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "shell/save/save_file.h"
#include "shell/save/system_data.h"
#include "shell/window/main_window_handler.h"
#include "shell/window/system_requests.h"

using namespace builtins;

namespace {

// The remainder in C++ takes the sign of the dividend, so 8 is added and the remainder taken
// again: -3 gives -3, then 5, then 5. The result is 0 to 7 for any input.
int floor_mod8(int64_t v) { return int(((v % 8) + 8) % 8); }

// No value from the read becomes an empty vector, so callers need only one size test for a missing
// file and a short one.
std::vector<uint8_t> read_file(std::string_view path, std::size_t limit) {
    return save_read_file(path, limit).value_or(std::vector<uint8_t>{});
}

bool has_save_magic(std::span<const uint8_t> bytes) {
    return bytes.size() >= 16 && std::memcmp(bytes.data(), save_magic, 16) == 0;
}

// Copies w x h pixels to x, y of the page with clipping through a temporary page: 0, or -1 when
// there are no pixels, no page or nothing visible.
int put_pixels(std::span<const uint8_t> pixels, int32_t w, int32_t h, uint32_t page_handle, int32_t x, int32_t y) {
    page* dest = page_find(page_handle);
    // The sides are tested before the casts, since a negative side would become a huge size. The
    // pixel count must match exactly because the loop below copies w * 4 bytes for each of h rows.
    if (!dest || w < 1 || h < 1 || pixels.size() != std::size_t(w) * std::size_t(h) * 4) return -1;
    page* temp = page_create32(w, h, 0);
    if (!temp) return -1;
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(page_row(*temp, row), pixels.data() + std::size_t(row) * std::size_t(w) * 4, std::size_t(w) * 4);
    page_rect from{0, 0, w, h}, to{x, y, w, h};
    int outcome = -1;
    // A true return means nothing is left after clipping. The temporary page is freed on both
    // paths, so do not return early from here.
    if (!clip_copy_rects(*temp, from, *dest, to)) {
        page_copy(*temp, from, *dest, to);
        page_invalidate(dest, to);
        outcome = 0;
    }
    page_free(temp, 1);
    return outcome;
}

// slot_thumbnail applies the same bounds to a stored size, so a thumbnail grabbed within them can
// be read back.
bool side_ok(int32_t v) { return v >= 1 && v <= save_thumbnail_max_side; }

// Year first, so 5 March 2024 starts "24/03/05"; date_time_now$ puts the year last.
std::string two_digit_date(const os_local_time& t) {
    return format_text("%02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
}

// --- Built-ins.

int b_thumbnail_grab(const builtin_call& call) {
    uint32_t p = call.argc >= 3 ? uint32_t(arg_int(call, 3)) : 0;
    // With fewer than three arguments the screen page is the source. The outcome of the grab is
    // not passed on: the script gets 0 either way.
    if (call.argc < 3) {
        page* screen = get_screen_page();
        p = screen ? screen->id : 0;
    }
    thumbnail_grab(arg_int(call, 1), arg_int(call, 2), p);
    return result(0);
}

int b_thumbnail_put(const builtin_call& call) {
    // The pixels and their size live in two places, the thumbnail buffer and the save header.
    // thumbnail_grab changes them together; if they disagree, put_pixels refuses with -1.
    return result(put_pixels(save_thumbnail(), save_header_int(save_off_thumb_w), save_header_int(save_off_thumb_h),
                             uint32_t(arg_int(call, 1)), arg_int(call, 2), arg_int(call, 3)));
}

int b_make_thumbnail(const builtin_call& call) {
    // One element more than needed, so that a[k] is argument k: 1 to 5 are the source page and
    // rectangle, 6 to 8 the destination page and position, 9 and 10 the size.
    int32_t a[11];
    for (int k = 1; k <= 10; ++k) a[k] = arg_int(call, k);
    page* source = page_find(uint32_t(a[1]));
    page* dest = page_find(uint32_t(a[6]));
    if (!source || !dest) {
        report_error("make_thumbnail: 作成元ページが存在しません");
        return result(0);
    }
    if (source->bits != 32 || dest->bits != 32) {
        report_error("make_thumbnail: 32Bitのみのサポートです");
        return result(0);
    }
    int32_t dw = a[9], dh = a[10];
    if (!side_ok(dw) || !side_ok(dh)) return result(0);
    std::vector<uint8_t> px = thumbnail_sample(*source, a[2], a[3], a[4], a[5], dw, dh);
    if (px.empty()) return result(0);
    page* temp = page_create32(dw, dh, 0);
    if (!temp) return result(0);
    for (int32_t row = 0; row < dh; ++row)
        std::memcpy(page_row(*temp, row), px.data() + std::size_t(row) * std::size_t(dw) * 4, std::size_t(dw) * 4);
    page_rect from{0, 0, dw, dh}, to{a[7], a[8], dw, dh};
    if (!clip_copy_rects(*temp, from, *dest, to)) {
        page_copy(*temp, from, *dest, to);
        // The copied area is also zeroed in the destination's alfa page, one byte per pixel. This
        // has to follow the clipping, as the rows and width come from the clipped rectangle.
        if (page* alfa = page_alfapage(*dest))
            for (int32_t row = to.y; row < to.y + to.h; ++row) std::memset(page_row(*alfa, row) + to.x, 0, std::size_t(to.w));
        page_invalidate(dest, to);
    }
    page_free(temp, 1);
    return result(0);
}

int b_savefile_copy(const builtin_call& call) {
    int32_t from = arg_int(call, 1), to = arg_int(call, 2);
    std::string src = numbered_slot_path(from), dst = numbered_slot_path(to);
    // Must come before the file operations: with equal slots there is nothing to copy. A missing
    // source removes the destination, so an empty slot is copied as an empty slot.
    if (from == to) return result(-1);
    if (!os_is_file(src))
        os_remove_file(dst);
    else if (!os_copy_file(src, dst))
        error_box_text("ファイルの書き込みでエラーが発生しました");
    return result(-1);
}

int b_savefile_thumbnail_put(const builtin_call& call) {
    stored_thumbnail t = slot_thumbnail(arg_int(call, 1));
    return result(put_pixels(t.pixels, t.w, t.h, uint32_t(arg_int(call, 2)), arg_int(call, 3), arg_int(call, 4)));
}

int b_savefile_delete(const builtin_call& call) {
    // The path is built from the number alone, so 10001 names "brivel_10001.sav" here and not the
    // last-save file, and the quick files are out of reach.
    os_remove_file(numbered_slot_path(arg_int(call, 1)));
    return result(-1);
}

int b_savefile_load(const builtin_call& call) { return result(savefile_load(arg_int(call, 1))); }

int b_savefile_save(const builtin_call& call) {
    // The script gets 0 whether or not the file was written.
    savefile_save(arg_int(call, 1));
    return result(0);
}

int b_savefile_current_title(const builtin_call&) {
    push_text(save_header_title());
    return 0;
}

// Month, day, year, then the time, as in "03/05/24 14:07:09".
int b_date_time_now(const builtin_call&) {
    os_local_time t = os_now();
    std::string date = format_text("%02d/%02d/%02d", t.month, t.day, t.year % 100);
    std::string time = format_text("%02d:%02d:%02d", t.hour, t.minute, t.second);
    push_text(format_text("%s %s", date.c_str(), time.c_str()));
    return 0;
}

int b_savefile_title(const builtin_call& call) {
    push_text(slot_title_read(arg_int(call, 1)));
    return 0;
}

int b_savefile_date(const builtin_call& call) {
    push_text(slot_date_read(arg_int(call, 1)));
    return 0;
}

// Looks at menu_enabled alone; save_disable clears the other flag and does not change this answer.
int b_save_is_disabled(const builtin_call&) { return result(save_state.menu_enabled == 0 ? 1 : 0); }

int b_save_disable(const builtin_call&) {
    // The old value is returned so that a script can tell whether save points were already off.
    // Only save_point tests this flag; savefile_save does not.
    int32_t before = save_state.point_enabled;
    save_state.point_enabled = 0;
    return result(before);
}

int b_save_enable(const builtin_call&) {
    save_state.point_enabled = 1;
    return result(0);
}

int b_save_menu_disable(const builtin_call&) {
    int32_t before = save_state.menu_enabled;
    // This flag stops save_point, savefile_save and save_possible_now alike. The menu is refreshed
    // at once so that its save items follow.
    save_state.menu_enabled = 0;
    menu_update_checks();
    return result(before);
}

int b_save_menu_enable(const builtin_call&) {
    save_state.menu_enabled = 1;
    menu_update_checks();
    return result(0);
}

int b_save_point(const builtin_call& call) {
    // The title is set before the flags are tested, so it changes even while save points are off,
    // and it is in place when the snapshot is taken.
    if (call.argc >= 1) save_header_set_title(arg_text(call, 1));
    if (save_state.point_enabled && save_state.menu_enabled) {
        save_snapshot_take();
        save_point_frame_back();
    }
    return result(0);
}

int b_savefile_set_title(const builtin_call& call) {
    slot_title_write(arg_int(call, 1), arg_text(call, 2));
    return result(0);
}

// Names ending in $ belong to the functions that push a text; the others return a number through
// result.
constexpr std::array table = {
    builtin("thumbnail_grab", b_thumbnail_grab),
    builtin("thumbnail_put", b_thumbnail_put),
    builtin("make_thumbnail", b_make_thumbnail),
    builtin("savefile_copy", b_savefile_copy),
    builtin("savefile_thumbnail_put", b_savefile_thumbnail_put),
    builtin("savefile_delete", b_savefile_delete),
    builtin("savefile_load", b_savefile_load),
    builtin("savefile_save", b_savefile_save),
    builtin("savefile_current_title$", b_savefile_current_title),
    builtin("date_time_now$", b_date_time_now),
    builtin("savefile_title$", b_savefile_title),
    builtin("savefile_date$", b_savefile_date),
    builtin("save_is_disabled", b_save_is_disabled),
    builtin("save_disable", b_save_disable),
    builtin("save_enable", b_save_enable),
    builtin("save_menu_disable", b_save_menu_disable),
    builtin("save_menu_enable", b_save_menu_enable),
    builtin("save_point", b_save_point),
    builtin("savefile_set_title", b_savefile_set_title),
};
// A name entered twice stops the build.
static_assert(names_unique(table));

}  // namespace

// With quick 3, code 10003 gives 3 + 10011 - 10003 = 11, modulo 8 is 3, the newest file. Code
// 10010 gives 4, the oldest, which is also the one quick_save overwrites next. The 64-bit sum
// keeps extreme codes from overflowing.
int quick_index(int32_t code, int32_t quick) { return floor_mod8(int64_t(floor_mod8(quick)) + 10011 - code); }

// The registry may hold any integer, so it is brought into 0 to 7 before it is used as an index.
int quick_num() { return floor_mod8(reg_value_int(reg_value::QuickNum)); }

std::string quick_file_path(int index) { return save_path(format_text("savedata\\brivel_quick%d.sav", index)); }

// The width of four is a minimum: 7 gives "brivel_0007.sav", and a longer number is written in
// full.
std::string numbered_slot_path(int32_t code) { return save_path(format_text("savedata\\brivel_%04d.sav", code)); }

std::string slot_path(int32_t code) {
    // 10001 has to be caught here, or it would fall through to the quick ring. 10000 does fall
    // through: with QuickNum 3 it gives 14 modulo 8 = 6, the same file as 10008.
    if (code < 0 || code == 10001) return save_path("savedata\\brivel_last.sav");
    if (code <= 9999) return numbered_slot_path(code);
    return quick_file_path(quick_index(code, quick_num()));
}

stored_thumbnail slot_thumbnail(int32_t code) {
    stored_thumbnail t;
    std::string path = slot_path(code);
    // Two reads: the header alone tells the size, then header and pixels are read together. Any
    // failure returns the empty struct, as t is filled only at the end.
    std::vector<uint8_t> head = read_file(path, save_header_size);
    if (head.size() < save_header_size || !has_save_magic(head)) return t;
    byte_reader r(head, save_off_thumb_w);
    int32_t w = r.i32(), h = r.i32();
    // The sides are bounded before they are multiplied, so a damaged header cannot ask for an
    // enormous read. A 4 x 2 thumbnail needs 32 bytes.
    if (w < 1 || h < 1 || w > save_thumbnail_max_side || h > save_thumbnail_max_side) return t;
    std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    std::vector<uint8_t> file = read_file(path, save_header_size + bytes);
    if (file.size() < save_header_size + bytes) return t;
    t.w = w;
    t.h = h;
    // Takes everything after the header, which counts on the read stopping at its limit;
    // put_pixels later wants exactly w * h * 4 bytes.
    t.pixels.assign(file.begin() + std::ptrdiff_t(save_header_size), file.end());
    return t;
}

std::string slot_title_read(int32_t code) {
    std::vector<uint8_t> head = read_file(slot_path(code), 16 + save_title_size);
    if (head.size() < 16 + save_title_size || !has_save_magic(head)) return {};
    const char* t = reinterpret_cast<const char*>(head.data() + 16);
    // The title field follows the 16 bytes of magic. strnlen stops at its end when no NUL is
    // found.
    return std::string(t, strnlen(t, save_title_size));
}

std::string slot_date_read(int32_t code) {
    std::string path = slot_path(code);
    if (!os_is_file(path)) return {};
    // The date is the time of the file itself, not a stored field, which is why slot_title_write
    // has to put the time back.
    std::optional<uint64_t> time = os_file_time(path);
    if (!time) return {};
    return two_digit_date(os_local_time_of_file_time(*time));
}

bool slot_title_write(int32_t code, std::string_view text) {
    std::string path = slot_path(code);
    // The time must be read before the file is replaced. The whole file is loaded because
    // os_replace_file is given the complete new contents.
    std::optional<uint64_t> time = os_file_time(path);
    std::vector<uint8_t> bytes = read_file(path, std::size_t(1) << 31);
    if (!time || bytes.size() < 16 + save_title_size || !has_save_magic(bytes)) return false;
    // One byte is kept back for the closing NUL. Without the clearing below, "End" written over
    // "Chapter 10" would read back as "Endpter 10".
    std::string_view cut = sjis_cut(text, save_title_size - 1);
    std::memset(bytes.data() + 16, 0, save_title_size);
    std::memcpy(bytes.data() + 16, cut.data(), cut.size());
    if (!os_replace_file(path, bytes, true)) {
        error_box_text("ファイルの書き込みでエラーが発生しました");
        return false;
    }
    os_set_file_time(path, *time);
    return true;
}

bool savefile_save(int32_t code) {
    if (!save_state.menu_enabled) return false;
    // A save to the last-save file that arrives while a load is pending is dropped and uses up the
    // flag, so the following one is written. Other slots are written regardless and clear the flag
    // too.
    if ((code < 0 || code == 10001) && save_state.load_pending) {
        save_state.load_pending = 0;
        return false;
    }
    save_state.load_pending = 0;
    bool ok = save_file_write(slot_path(code));
    save_state.load_pending = 0;
    return ok;
}

int savefile_load(int32_t code) {
    // On failure nothing has changed yet, so the game simply goes on.
    if (save_file_stage(slot_path(code)) != save_stage_result::staged) return -1;
    set_stop_code(stop_load);
    save_state.load_pending = 1;
    // Saving is switched back on, whatever the script had set before the load.
    save_state.menu_enabled = 1;
    save_state.point_enabled = 1;
    sysmenu_close_for_load();
    main_loop_hooks.movie_close();
    return 0;
}

void quick_save() {
    if (reg_value_int(reg_value::QuicksaveFailsafe) && !ask_yes_no_text("クイックセーブします。よろしいですか？")) return;
    // The ring moves on by one, 7 being followed by 0.
    int n = (quick_num() + 1) % 8;
    bool ok = save_file_write(quick_file_path(n));
    save_state.load_pending = 0;
    if (!ok) return;
    // QuickNum moves only after a successful write; a failed one leaves it on the previous quick
    // save.
    reg_value_set(reg_value::QuickNum, n);
    message_box_text("クイックセーブしました");
}

int quick_load() {
    // A refusal by the player, a missing file and an unusable file all return 0 with the stop code
    // untouched.
    std::string path = quick_file_path(quick_num());
    if (reg_value_int(reg_value::QuickloadFailsafe) && !ask_yes_no_text("クイックロードします。よろしいですか？"))
        return 0;
    switch (save_file_stage(path)) {
    case save_stage_result::missing: message_box_text("クイックセーブされていません"); return 0;
    case save_stage_result::refused: message_box_text("ロードに失敗しました"); return 0;
    case save_stage_result::staged: break;
    }
    set_stop_code(stop_load);
    save_state.load_pending = 1;
    return -1;
}

bool save_possible_now() { return save_state.menu_enabled && save_state.snapshot_exists; }

// Each output pixel is the mean of four points in its source cell, not of the whole cell, so the
// cost depends on the output size only.
std::vector<uint8_t> thumbnail_sample(const page& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dw,
                                      int32_t dh) {
    if (source.bits != 32 || !source.pixels || dw < 1 || dh < 1) return {};
    page_rect r{sx, sy, sw, sh};
    // A true return from clip_rect means nothing is left. From here on r lies within the page,
    // which the unchecked row reads below depend on.
    if (sw < 1 || sh < 1 || clip_rect(source, r)) return {};
    std::vector<uint8_t> out(std::size_t(dw) * std::size_t(dh) * 4);
    // For a 10 x 10 cell the points are (2,2), (4,6), (6,8) and (8,4), each in its own row and
    // column. When the source is smaller than the output the cell size is 0, all offsets are 0,
    // and one pixel is read four times.
    int64_t cw = r.w / dw, ch = r.h / dh;
    const int64_t ox[4] = {cw / 5, 2 * cw / 5, 3 * cw / 5, 4 * cw / 5};
    const int64_t oy[4] = {ch / 5, 3 * ch / 5, 4 * ch / 5, 2 * ch / 5};
    uint8_t* o = out.data();
    for (int32_t row = 0; row < dh; ++row) {
        // Multiplying before dividing spreads the remainder over the cells: 10 rows into 4 start
        // at 0, 2, 5 and 7. The product is 64-bit so that it cannot overflow.
        int64_t by = r.y + int64_t(row) * r.h / dh;
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k) rows[k] = page_row(source, int32_t(by + oy[k]));
        for (int32_t col = 0; col < dw; ++col) {
            int64_t bx = r.x + int64_t(col) * r.w / dw;
            unsigned b = 0, g = 0, rr = 0;
            for (int k = 0; k < 4; ++k) {
                const uint8_t* p = rows[k] + 4 * (bx + ox[k]);
                b += p[0];
                g += p[1];
                rr += p[2];
            }
            // Four bytes add up to at most 1020, and a shift by two brings that to 255.
            o[0] = uint8_t(b >> 2);
            o[1] = uint8_t(g >> 2);
            o[2] = uint8_t(rr >> 2);
            o[3] = 0;
            o += 4;
        }
    }
    return out;
}

bool thumbnail_grab(int32_t w, int32_t h, uint32_t page_handle) {
    // Clearing resets the pixels and both sizes, so that the header never announces pixels that
    // are gone.
    if (w == 0 && h == 0) {
        save_thumbnail().clear();
        save_header_set_int(save_off_thumb_w, 0);
        save_header_set_int(save_off_thumb_h, 0);
        return true;
    }
    page* source = page_find(page_handle);
    if (!source || source->bits != 32 || !side_ok(w) || !side_ok(h)) return false;
    std::vector<uint8_t> px = thumbnail_sample(*source, 0, 0, source->width, source->height, w, h);
    if (px.empty()) return false;
    // Replaced only after sampling succeeded, so a failed grab keeps the earlier thumbnail and its
    // size.
    save_thumbnail() = std::move(px);
    save_header_set_int(save_off_thumb_w, w);
    save_header_set_int(save_off_thumb_h, h);
    return true;
}

std::span<const builtin_entry> save_builtins() { return table; }
