/*
 * Saves the visible part of the screen as a 32-bit BMP, and asks for file names through a save or
 * open dialog shared with the saving of texts. screen_capture prepares the overlay images, asks
 * for a path with a proposed name and has capture_bmp_write lay the overlay over a copy of the
 * screen and write the result. The folder last used is held in one variable and put into the
 * registry after a successful capture. Names are Shift-JIS, so cuts and searches respect two-byte
 * characters.
 */
#include "shell/dialogs/screen_capture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/files/byte_writer.h"
#include "graphics/display/screen_present.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "graphics/page/page_ops.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "shell/input/input_state.h"

namespace {

constexpr std::size_t path_size = 260;
constexpr std::size_t name_limit = 192;  // a chosen name of this many bytes or more is refused

std::string capture_folder_text;

struct full_width_char {
    char ascii;
    const char* wide;
};
// Looked up for single-byte characters only; the wide forms keep a title readable where the plain
// character could not stand in a file name.
constexpr full_width_char full_width[] = {
    {'\\', "￥"}, {'/', "／"}, {':', "："}, {',', "，"}, {';', "；"}, {'*', "＊"},
    {'?', "？"},  {'\'', "”"}, {'<', "＜"}, {'>', "＞"}, {'|', "｜"},
};

// The overlay laid over a copy of the screen: the copy, or null when the overlay is wholly outside.
page* overlay_copy(const page& screen, const std::string& overlay_file) {
    // The overlay page is given back with page_free on each way out from here. A null result makes
    // capture_bmp_write fail.
    page* overlay = load_image_page_cached(overlay_file);
    if (!overlay) return nullptr;
    // The part common to both pages, from the top left corner: an overlay of 200 by 900 on a
    // screen of 800 by 600 gives 200 by 600.
    page_rect visible{0, 0, std::min(overlay->width, screen.width), std::min(overlay->height, screen.height)};
    if (visible.w <= 0 || visible.h <= 0) {
        page_free(overlay, 0);
        return nullptr;
    }
    // Drawing goes to a copy so that the overlay does not appear in the live screen page.
    page* copy = page_create32(screen.width, screen.height, 0);
    if (!copy) {
        page_free(overlay, 0);
        return nullptr;
    }
    page_copy(screen, {0, 0, screen.width, screen.height}, *copy, {0, 0, screen.width, screen.height});
    // The mask shares the overlay's file name with "_" after it, and counts only as an 8-bit page.
    std::string mask_base = overlay_file.substr(0, overlay_file.find_last_of('.')) + "_";
    std::string mask_file;
    // The base has no extension, so the mask may be of another image type than the overlay:
    // "capture_copyright.png" leads to a search for "capture_copyright_".
    page* mask = resolve_image_file(mask_base, mask_file) == 0 ? load_image_page_cached(mask_file) : nullptr;
    if (mask && mask->bits == 8) {
        // The overlay page comes from the image cache, so the mask is lent to it for this one copy
        // and the former value put back. Otherwise the page would go on naming a mask that is
        // released below.
        uint32_t before = overlay->alfapage;
        overlay->alfapage = mask->id;
        page_alpha_copy(*overlay, visible, *copy, visible, 0);
        overlay->alfapage = before;
    } else {
        page_copy(*overlay, visible, *copy, visible);
    }
    // A mask of another depth was not used but was still loaded, so it is released as well.
    if (mask) page_free(mask, 0);
    page_free(overlay, 0);
    return copy;
}

// The size is 54 bytes of headers, the pixels and 2 closing bytes. A picture of 800 by 600 has
// rows of 3200 bytes and takes 1920056. Rows of 4-byte pixels need no padding to meet the format's
// 4-byte alignment.
std::vector<uint8_t> bmp_bytes(const page& p, page_rect r) {
    const uint32_t row_bytes = uint32_t(r.w) * 4;
    std::vector<uint8_t> out;
    out.reserve(56 + std::size_t(row_bytes) * std::size_t(r.h));
    byte_writer w(out);
    w.u16(0x4D42);
    w.u32(56 + row_bytes * uint32_t(r.h));
    w.u32(0);
    // Where the pixels begin: 14 bytes of file header and 40 of info header. It must change with
    // any field added before them.
    w.u32(54);
    w.u32(40);
    w.i32(r.w);
    // A positive height tells readers that the rows run from the bottom up, which the loop below
    // must keep to.
    w.i32(r.h);
    w.u16(1);
    w.u16(32);
    w.u32(0);  // BI_RGB
    w.u32(0);
    w.i32(0);
    w.i32(0);
    w.u32(p.header.colours_used);
    w.u32(0);
    // The bottom row of the visible rectangle first, whatever the page's memory order.
    for (int32_t i = 0; i < r.h; ++i) {
        const uint8_t* row = page_row(p, r.y + r.h - 1 - i) + std::size_t(r.x) * 4;
        out.insert(out.end(), row, row + row_bytes);
    }
    // These are the 2 closing bytes already counted in the file size above.
    w.u16(0);
    return out;
}

}  // namespace

std::string file_folder_of(const std::string& path) {
    // A backslash, 0x5C, can be the second byte of a Shift-JIS character, so it needs the
    // character-wise search; '/' cannot. The later of the two separators ends the folder:
    // "a\b/c.txt" gives "a\b".
    std::size_t back = sjis_find_last_char(path, '\\'), slash = path.rfind('/');
    // npos is the largest value, so a missing separator has to be sorted out before max is used.
    std::size_t cut = back == std::string::npos ? slash : slash == std::string::npos ? back : std::max(back, slash);
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::optional<std::string> file_name_dialog(bool save, const char* title, std::string folder,
                                            const char* filter_name, const char* pattern, const char* extension,
                                            std::string suggested) {
    os_file_dialog_request r;
    r.save = save;
    r.owner = main_window();
    r.title = title;
    r.folder = std::move(folder);
    r.filter_name = filter_name;
    r.filter_pattern = pattern;
    r.default_extension = extension;
    r.suggested_name = std::move(suggested);
    std::string here = os_current_folder();
    ime_enable();
    bool failed = false;
    std::optional<std::string> chosen = os_file_dialog(r, &failed);
    // The folder, the input method and the input state are put in order before the answer is
    // examined, so a choice, a cancel and a failure all leave the same state behind.
    os_set_current_folder(here);
    ime_disable();
    input_reset();
    if (!chosen) {
        // A cancel passes silently; only a dialog that failed is reported.
        if (failed) error_box_text("エラーです");
        return std::nullopt;
    }
    std::size_t back = sjis_find_last_char(*chosen, '\\'), slash = chosen->rfind('/');
    std::size_t cut = back == std::string::npos ? slash : slash == std::string::npos ? back : std::max(back, slash);
    // Counts the bytes after the last separator, not characters: 95 two-byte characters (190)
    // pass, 96 (192) are refused.
    std::size_t name_bytes = cut == std::string::npos ? chosen->size() : chosen->size() - cut - 1;
    if (name_bytes >= name_limit) {
        error_box_text("ファイル名が長すぎます");
        return std::nullopt;
    }
    return std::string(sjis_cut(*chosen, path_size - 1));
}

std::string file_name_full_width(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        // A two-byte character is copied whole, so a second byte equal to a backslash is not
        // replaced. "a:b" becomes "a：b".
        std::size_t n = sjis_char_len(name, i);
        const char* wide = nullptr;
        if (n == 1)
            for (const full_width_char& f : full_width)
                if (name[i] == f.ascii) wide = f.wide;
        if (wide)
            out += wide;
        else
            out.append(name.substr(i, n));
        i += n;
    }
    return out;
}

std::string capture_default_name(std::string_view base) {
    os_local_time t = os_now();
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "(%02d年%02d月%02d日 %02d時%02d分%02d秒).bmp", t.year % 100, t.month, t.day,
                  t.hour, t.minute, t.second);
    // The base is a window title or a setting: it may hold any character, so the whole name is made
    // one file name.
    std::string name = file_name_full_width(base) + stamp;
    return std::string(sjis_cut(name, path_size - 1));
}

void capture_folder_remember(const std::string& path) {
    capture_folder_text = sjis_cut(file_folder_of(path), path_size - 1);
}

const std::string& capture_folder() { return capture_folder_text; }

// Gives 0 on success and 1 on failure. The screen must be 32-bit because bmp_bytes takes 4 bytes
// for each pixel.
int capture_bmp_write(const std::string& path) {
    page* screen = get_screen_page();
    if (!screen || screen->bits != 32) return 1;
    page* copy = nullptr;
    // Without an overlay file the screen page is written directly. An overlay that exists but
    // cannot be applied fails the capture, so no picture is saved without it.
    if (std::string overlay_file; resolve_image_file("capture_copyright", overlay_file) == 0) {
        copy = overlay_copy(*screen, overlay_file);
        if (!copy) return 1;
    }
    const page& source = copy ? *copy : *screen;
    page_rect r = screen_visible_rect();
    // Limits the size to what lies right of and below the origin: with a width of 800 and x at
    // 100, a w of 900 becomes 700. An origin past the edge gives 0.
    r.w = std::clamp(r.w, 0, source.width - std::clamp(r.x, 0, source.width));
    r.h = std::clamp(r.h, 0, source.height - std::clamp(r.y, 0, source.height));
    std::vector<uint8_t> bytes = bmp_bytes(source, r);
    // The bytes are already a separate buffer, so the copy can go before the file is written.
    if (copy) page_free(copy, 1);
    // Written whole to a temporary and renamed into place: a failure leaves nothing at the path.
    return os_replace_file(path, bytes, false) ? 0 : 1;
}

int screen_capture() {
    // The overlay and its mask go into the image cache first, so the capture finds them there.
    for (const char* name : {"capture_copyright", "capture_copyright_"}) {
        std::string file;
        if (resolve_image_file(name, file) == 0)
            if (page* p = load_image_page_cached(file)) page_free(p, 0);
    }
    capture_folder_text = reg_value_text(reg_value::CapFolder);
    page* screen = get_screen_page();
    // Tested before the dialog opens, so no name is asked for when there is nothing that can be
    // saved.
    if (!screen || screen->bits != 32) return -1;
    std::string base = run_mode == 1 ? env_capture_name() : os_window_title(main_window());
    // A folder that is not there opens the default one instead.
    std::string folder = os_is_folder(capture_folder_text) ? capture_folder_text : capture_folder_default();
    std::optional<std::string> path = file_name_dialog(true, "画面の保存(キャプチャ)", folder, "BMP Files (*.BMP)",
                                                       "*.bmp", "bmp", capture_default_name(sjis_cut(base, path_size - 1)));
    // A cancel and a failed write both give -1 and leave the remembered folder as it was.
    if (!path || capture_bmp_write(*path) != 0) return -1;
    capture_folder_remember(*path);
    reg_value_set(reg_value::CapFolder, capture_folder_text);
    return 0;
}

std::optional<std::string> text_save_dialog(const std::string& suggested_path) {
    std::string folder = file_folder_of(suggested_path);
    // Steps over the folder and its separator: "save\a.txt" has the folder "save", skip is 5 and
    // the name is "a.txt". Without a folder the whole text is the name.
    std::size_t skip = folder.empty() ? 0 : folder.size() + 1;
    return file_name_dialog(true, "テキストの保存", folder, "TXT Files (*.TXT)", "*.txt", "txt",
                            suggested_path.substr(skip));
}
