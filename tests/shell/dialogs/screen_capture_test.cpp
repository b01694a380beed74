// The capture file against one built here from the screen page and the file's table, the overlay and
// its mask, the failures that leave nothing behind, and the save dialogs around it.
#include "shell/dialogs/screen_capture.h"

#include <gtest/gtest.h>

#include "core/config/run_mode.h"
#include "core/files/byte_writer.h"
#include "graphics/display/screen_present.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "tests/shell/dialogs/dialogs_fixture.h"
#include "tools/image_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

class capture : public dialogs_test {
protected:
    void SetUp() override {
        dialogs_test::SetUp();
        image_forget("");
        settings("");
        ASSERT_TRUE(os_make_folder("data"));
        ASSERT_TRUE(os_make_folder("savedata"));
        add_source_set("data", false);
        // A 4 x 3 screen whose every byte differs, the fourth byte included.
        page* p = page_create32(4, 3, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                uint8_t* q = page_row(*p, y) + x * 4;
                for (int k = 0; k < 4; ++k) q[k] = uint8_t(16 * y + 4 * x + k);
            }
        set_screen_page(p);
    }
    void TearDown() override {
        set_screen_page(nullptr);
        image_forget("");
        page_free_all();
        vfs_clear();
        dialogs_test::TearDown();
    }

    // A 32-bit BMP data file, pixels given top first as blue, green, red, fourth byte.
    static void put_bmp(const std::string& name, int w, int h, bytes pixels, int bits = 32, bytes palette_grey = {}) {
        bmp_picture b;
        b.width = w;
        b.height = h;
        b.bits = bits;
        b.pixels = std::move(pixels);
        for (uint8_t g : palette_grey) b.palette.push_back({g, g, g});
        std::ofstream("data/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(write_bmp(b).data()), std::streamsize(write_bmp(b).size()));
        add_source_set("data", false);
    }

    // The file the capture must be: the table's headers, then the rows of the picture bottom first.
    static bytes expected_file(const std::vector<bytes>& rows_top_first, int w) {
        int h = int(rows_top_first.size());
        bytes out;
        byte_writer o{out};
        o.u16(0x4D42);
        o.u32(uint32_t(56 + 4 * w * h));
        o.u32(0);
        o.u32(54);
        o.u32(40);
        o.i32(w);
        o.i32(h);
        o.u16(1);
        o.u16(32);
        o.zeros(24);
        for (int i = h - 1; i >= 0; --i) o.bytes(rows_top_first[std::size_t(i)]);
        o.u16(0);
        return out;
    }
    static std::vector<bytes> screen_rows() {
        std::vector<bytes> rows;
        page* p = get_screen_page();
        for (int y = 0; y < p->height; ++y) rows.emplace_back(page_row(*p, y), page_row(*p, y) + 16);
        return rows;
    }
    static bytes file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(capture, the_file_holds_exactly_the_visible_screen) {
    ASSERT_EQ(capture_bmp_write("out.bmp"), 0);
    bytes got = file("out.bmp");
    EXPECT_EQ(got, expected_file(screen_rows(), 4));
    EXPECT_EQ(got.size(), 56u + 4 * 4 * 3) << "two bytes more than a plain BMP";
}

TEST_F(capture, an_overlay_without_a_mask_is_copied_opaque) {
    // 2 x 2, 24-bit pixels 0xA0.. : the decoded 32-bit page goes over the screen's bytes.
    bytes overlay;
    for (int i = 0; i < 12; ++i) overlay.push_back(uint8_t(0xA0 + i));
    put_bmp("capture_copyright.bmp", 2, 2, overlay, 24);
    std::vector<bytes> rows = screen_rows();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            std::copy_n(overlay.begin() + 6 * y + 3 * x, 3, rows[std::size_t(y)].begin() + 4 * x);
            rows[std::size_t(y)][std::size_t(4 * x + 3)] = 0;  // the decoded overlay's fourth byte
        }
    ASSERT_EQ(capture_bmp_write("out.bmp"), 0);
    EXPECT_EQ(file("out.bmp"), expected_file(rows, 4));
    // A mask that is not 8-bit counts as none.
    put_bmp("capture_copyright_.bmp", 2, 2, bytes(16, 0x00));
    image_forget("");
    ASSERT_EQ(capture_bmp_write("out2.bmp"), 0);
    EXPECT_EQ(file("out2.bmp"), expected_file(rows, 4));
    EXPECT_EQ(get_screen_page()->width, 4) << "the screen page itself is untouched";
}

TEST_F(capture, an_8_bit_mask_lets_the_screen_through_where_it_is_clear) {
    bytes overlay;
    for (int i = 0; i < 12; ++i) overlay.push_back(uint8_t(0xA0 + i));
    put_bmp("capture_copyright.bmp", 2, 2, overlay, 24);
    // Mask indices: 0 opaque, 255 clear (a grey palette, so index and value agree).
    bytes grey(256);
    for (int i = 0; i < 256; ++i) grey[std::size_t(i)] = uint8_t(i);
    put_bmp("capture_copyright_.bmp", 2, 2, {0, 255, 255, 0}, 8, grey);
    std::vector<bytes> rows = screen_rows();
    // Opaque at (0, 0) and (1, 1): the overlay's colour bytes.
    for (int k = 0; k < 3; ++k) {
        rows[0][std::size_t(k)] = overlay[std::size_t(k)];
        rows[1][std::size_t(4 + k)] = overlay[std::size_t(9 + k)];
    }
    ASSERT_EQ(capture_bmp_write("out.bmp"), 0);
    bytes got = file("out.bmp"), want = expected_file(rows, 4);
    ASSERT_EQ(got.size(), want.size());
    // The fourth byte of a blended pixel is the blend's own business: compare colours only.
    for (std::size_t i = 54; i + 2 < got.size(); ++i) {
        if ((i - 54) % 4 == 3) continue;
        EXPECT_EQ(got[i], want[i]) << "byte " << i;
    }
}

TEST_F(capture, a_failed_capture_leaves_no_file) {
    headless_fail_next_replace(2);
    EXPECT_EQ(capture_bmp_write("out.bmp"), 1);
    EXPECT_FALSE(os_is_file("out.bmp"));
    page* p24 = page_create24(4, 3, 1);
    set_screen_page(p24);
    EXPECT_EQ(capture_bmp_write("out.bmp"), 1) << "a screen that is not 32-bit";
    set_screen_page(nullptr);
    EXPECT_EQ(capture_bmp_write("out.bmp"), 1);
    EXPECT_EQ(screen_capture(), -1);
    EXPECT_TRUE(headless_dialogs().empty()) << "no screen page, no dialog";
}

TEST_F(capture, the_dialog_opens_where_the_last_capture_went) {
    run_mode = 1;
    settings("CAPTURE_NAME\tshot/1:\n");
    std::string name = capture_default_name("shot/1:");
    EXPECT_EQ(name, "shot／1：(26年01月01日 00時00分00秒).bmp");
    ASSERT_TRUE(os_make_folder("savedata\\elsewhere"));
    headless_push_dialog_actions({act("text", 0, 0, "elsewhere\\first"), act("ok")});
    ASSERT_EQ(screen_capture(), 0);
    EXPECT_EQ(last_dialog().name, "SAVEFILE");
    // A relative name is taken in the folder the dialog opened in: the default one.
    EXPECT_TRUE(os_is_file(capture_folder_default() + "\\elsewhere\\first.bmp"));
    EXPECT_EQ(reg_value_text(reg_value::CapFolder), capture_folder_default() + "\\elsewhere");
    // The next capture: a name in that folder; cancel writes nothing and keeps the folder.
    std::string kept = reg_value_text(reg_value::CapFolder);
    headless_push_dialog_actions({act("cancel")});
    EXPECT_EQ(screen_capture(), -1);
    EXPECT_EQ(reg_value_text(reg_value::CapFolder), kept);
    // A name of 192 bytes is refused with its box, and nothing is written.
    headless_push_dialog_actions({act("text", 0, 0, std::string(188, 'n')), act("ok")});
    EXPECT_EQ(screen_capture(), -1);
    EXPECT_TRUE(boxed("ファイル名が長すぎます"));
}

TEST_F(capture, a_cap_folder_that_is_no_folder_opens_the_default) {
    reg_value_set(reg_value::CapFolder, "no such folder");
    headless_push_dialog_actions({act("ok")});
    ASSERT_EQ(screen_capture(), 0);
    EXPECT_EQ(reg_value_text(reg_value::CapFolder), capture_folder_default());
}

TEST_F(capture, the_text_save_dialog_gives_a_path_only_when_one_was_chosen) {
    ASSERT_TRUE(os_make_folder("desk"));
    headless_push_dialog_actions({act("cancel")});
    EXPECT_EQ(text_save_dialog("desk\\notes.txt"), std::nullopt);
    headless_push_dialog_actions({act("ok")});
    EXPECT_EQ(text_save_dialog("desk\\notes"), std::optional<std::string>("desk\\notes.txt"));
    headless_push_dialog_actions({act("text", 0, 0, std::string(200, 'n')), act("ok")});
    EXPECT_EQ(text_save_dialog("desk\\notes"), std::nullopt);
    EXPECT_TRUE(boxed("ファイル名が長すぎます"));
    // Through the built-in: a cancelled dialog makes no file.
    general_builtin_hooks.text_save_dialog = text_save_dialog;
    headless_push_dialog_actions({act("cancel")});
    EXPECT_EQ(call_int("textfile_create", {"notes.txt"}), 0);
}

}  // namespace
