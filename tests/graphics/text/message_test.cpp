// The message step driven by a script's text opcodes: the window opening by its event, one line per
// run with its line event, the cursor, the kept texts and the backlog, speaker names, a full page, and
// the ink drawn onto the console's page.
#include "graphics/text/message.h"

#include <gtest/gtest.h>

#include "core/diag/report_error.h"
#include "graphics/page/page.h"
#include "graphics/text/text_render.h"
#include "platform/headless/headless_control.h"
#include "tests/graphics/text/text_fixture.h"

namespace text_test {
namespace {

constexpr uint32_t f_main = crc32_of("$main@T");

// Handlers that log their event's name and arguments through test_log.
constexpr const char* handlers = R"(
    .function $on_open@T
        load int local -3
        load int local -2
        pushs "open"
        builtin_pop test_log 3
        ret
    .function $on_name@T
        load string local -2
        pushs "name"
        builtin_pop test_log 2
        ret
    .function $on_line@T
        load int local -7
        load int local -6
        load int local -5
        load int local -4
        load int local -3
        load int local -2
        pushs "line"
        builtin_pop test_log 7
        ret
    .function $on_clear@T
        pushs "clear"
        builtin_pop test_log 1
        ret
    .function $on_unread@T
        pushs "unread"
        builtin_pop test_log 1
        ret
)";

std::vector<std::string> reports;

class message_step : public text_scene {
protected:
    void SetUp() override {
        text_scene::SetUp();
        text_install();
        text_services.glyph_scale = [] { return 1; };
        text_services.glyph_extent = box_extent;
        text_services.glyph_cache_advance = [](uint32_t) { return int32_t(-1); };
        text_services.glyph_cache_match = [](const text_style&) { return int32_t(0); };
        builtin_register_table(event_builtins());
        builtin_register_table(script_fixture_builtins::table);
        script_log.clear();
        reports.clear();
        report_error_hooks.log_line = [](const char* text) { reports.emplace_back(text); };
        ASSERT_NE(load_script("h", handlers), nullptr);
        const std::pair<uint32_t, const char*> events[] = {
            {message_event_open, "$on_open@T"}, {message_event_name, "$on_name@T"},
            {message_event_line, "$on_line@T"}, {escape_event_clear, "$on_clear@T"},
            {message_event_unread, "$on_unread@T"},
        };
        for (auto [key, name] : events) event_add_last(key, crc32_str(name));

        // A window of five full-width characters a line and three lines on a black page.
        window = page_create32_clear(240, 140, 0);
        EXPECT_EQ(get_text_speed(), -1) << "the console starts at the default speed";
        text_style& s = console.style;
        s = text_style_default;
        text_style_set_face(s, "ＭＳ ゴシック");
        s.size = 20, s.width = 10, s.pitch = 25;
        s.colour = 0xFFFFFF, s.shadow = -1;
        s.page = window->id;
        s.origin_x = 10, s.origin_y = 10;
        s.area_width = 100, s.area_height = 70;
        console_first_line();
    }
    void TearDown() override {
        report_error_hooks_reset();
        run_mode = 1;
        text_render_clear();
        page_free_all();
        script_log.clear();
        text_scene::TearDown();
    }

    // Runs a main function of the body, which then logs "done" and waits for ever.
    void run(std::string_view body) {
        std::string source = ".function $main@T\n" + std::string(body) +
                             "\n    pushs \"done\"\n    builtin_pop test_log 1\n    push -1\n    builtin_pop test_wait 1\n";
        ASSERT_NE(load_script("t", source), nullptr);
        main->frames[0].ip = lookup_function(f_main);
        for (int i = 0; i < 40; ++i) script_main_loop_pass();
    }

    // Whether any pixel of the rectangle differs from the black background.
    bool inked(int x0, int y0, int w, int h) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint8_t* q = page_row(*window, y) + 4 * x;
                if (q[0] | q[1] | q[2]) return true;
            }
        return false;
    }

    page* window = nullptr;
};

std::string newest_entry() {
    const backlog_bytes& b = backlog_buffer();
    int32_t size = b[backlog_size - 2] | b[backlog_size - 1] << 8;
    if (size < 3) return "<none>";
    return std::string(reinterpret_cast<const char*>(b.data() + backlog_size - size));
}

TEST_F(message_step, opens_the_window_then_draws_one_line_a_run_until_the_text_is_used_up) {
    run(R"(
        text "あいうえお"
        text "かきく"
        msg)");
    ASSERT_EQ(script_log.size(), 4u);
    EXPECT_EQ(script_log[0], "open 0 0");
    // The line events: page, then the drawn rectangle, then no_wait.
    const std::string first_line = "line " + std::to_string(window->id) + " 10 ";
    EXPECT_EQ(script_log[1].substr(0, first_line.size()), first_line);
    EXPECT_EQ(script_log[3], "done");
    EXPECT_EQ(console.open, 1);
    EXPECT_EQ(console_pending_text(), nullptr);
    EXPECT_EQ(console.logged_position, 0u);
    EXPECT_EQ(console.page_text, "あいうえおかきく");
    EXPECT_EQ(console.line_text, "あいうえおかきく");
    EXPECT_EQ(newest_entry(), "あいうえおかきく") << "the whole text is logged once";

    // The second line starts a pitch lower; the cursor ends after its drawn extent.
    EXPECT_EQ(console.style.cursor_y, 35);
    EXPECT_GT(console.style.cursor_x, 10 + 2 * 20);
    EXPECT_TRUE(inked(10, 10, 100, 20)) << "the first line is drawn";
    EXPECT_TRUE(inked(10, 35, 60, 20)) << "the second line is drawn";
    EXPECT_FALSE(inked(10, 60, 200, 60)) << "nothing below the text";
    EXPECT_FALSE(inked(120, 0, 120, 140)) << "nothing right of the area";
}

TEST_F(message_step, a_speaker_name_goes_to_its_event_and_is_not_drawn) {
    console.open = 1;
    run(R"(
        text "太郎「やあ」"
        msg)");
    ASSERT_EQ(script_log.size(), 3u);
    EXPECT_EQ(script_log[0], "name 太郎");
    EXPECT_EQ(script_log[1].substr(0, 4), "line");
    EXPECT_EQ(console.page_text, "「やあ」");
    EXPECT_EQ(console.quote_flag, 0) << "the quotation has closed";
    EXPECT_EQ(newest_entry(), "太郎「やあ」") << "the backlog keeps the name";
}

TEST_F(message_step, a_full_page_raises_the_clear_event_and_continues_at_the_top) {
    settings("HAMIDEOUT\t0\n");
    run_mode = 0;  // a development run: the debug log takes the text
    console.open = 1;
    // Three lines fill the area; the fourth starts a fresh page.
    run(R"(
        text "あいうえおかきくけこさしすせそたち"
        msg)");
    std::vector<std::string> kinds;
    for (const std::string& e : script_log) kinds.push_back(e.substr(0, e.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"line", "line", "line", "clear", "line", "done"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("message : ページからはみ出しました\nたち"), std::string::npos) << reports[0];
    EXPECT_EQ(console.style.cursor_y, 10);
    EXPECT_EQ(console.page_text, "あいうえおかきくけこさしすせそたち") << "a full page keeps the page text";
}

TEST_F(message_step, a_character_that_does_not_fit_moves_to_the_next_line) {
    console.open = 1;
    console.style.cursor_x = 100;  // 10 pixels of room
    run(R"(
        text "あ"
        msg)");
    EXPECT_EQ(script_log.size(), 2u);
    EXPECT_EQ(console.style.cursor_y, 35);
    EXPECT_EQ(console.page_text, "あ");
    EXPECT_TRUE(inked(10, 35, 30, 20));
}

TEST_F(message_step, escapes_take_their_values_from_the_stack) {
    console.open = 1;
    run(R"(
        push 0x0000FF
        push 0x01000000
        escape "c"
        push 42
        escape "d"
        text "|‰"
        msg)");
    EXPECT_EQ(console.style.colour, 0xFF);
    EXPECT_EQ(console.style.shadow, 0x01000000);
    EXPECT_EQ(console.page_text, "42 　") << "\"|\" and \"‰\" become spaces";
    EXPECT_EQ(main->frames[0].sp, 2u) << "the escapes left nothing behind";
}

// What a text keeps of its brackets and blanks once drawn, stepped directly.
TEST_F(message_step, bracket_pairs_and_kept_spaces_by_characters) {
    struct {
        const char* settings;
        const char* text;
        const char* drawn;
    } cases[] = {
        {"", "「（ああ）」", "（ああ）"},
        {"", "「『ああ』」", "『ああ』"},
        {"", "「「ああ」」", "ああ"},
        {"NAMEPOPUP\t0\n", "「「ああ」」", "「「ああ」」"},
        {"", "ポ|‰", "ポ 　"},  // the trail byte of "ポ" is no "|"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings(c.settings);
        console.open = 1;
        console.page_text.clear();
        console_first_line();
        console_set_pending(c.text);
        for (int i = 0; i < 10 && message(2); ++i) raised();
        EXPECT_EQ(console_pending_text(), nullptr);
        EXPECT_EQ(console.page_text, c.drawn);
    }
}

TEST_F(message_step, window_built_ins_set_what_they_name_and_raise_only_on_a_change) {
    run_mode = 0;
    headless_push_answers({os_box_answer::retry});
    console.style.proportional = 1;
    run(R"(
        push 60
        push 300
        push 7
        push 5
        push 99999
        builtin_pop console_set 5
        pushs "ＭＳ 明朝"
        builtin_pop console_font 1
        push 3
        push 4
        builtin_pop message_window_close 2
        push 2
        builtin_pop message_window_open 1
        builtin_pop message_window_open 0
        builtin_pop message_window_close 0
        builtin message_window_is_open 0
        builtin_pop test_log 1)");
    run_mode = 1;
    const text_style& s = console.style;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("console_set : ページが存在しません"), std::string::npos);
    EXPECT_EQ(s.page, 0u) << "no live page: the screen page (none here)";
    EXPECT_EQ(s.origin_x, 5);
    EXPECT_EQ(s.cursor_y, 7);
    EXPECT_EQ(s.area_width, 300);
    EXPECT_EQ(s.area_height, 60);
    // A face alone keeps size, width and pitch but not the proportional flag.
    EXPECT_EQ(std::string(s.face), "ＭＳ 明朝");
    EXPECT_EQ(s.mincho, 1);
    EXPECT_EQ(s.size, 20);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.pitch, 25);
    EXPECT_EQ(s.proportional, 0);
    // Closing a closed window and opening an open one raise nothing.
    EXPECT_EQ(script_log, (std::vector<std::string>{"open 2 0", "0", "done"}));
    EXPECT_EQ(main->frames[0].sp, 2u) << "the self-tidying calls left nothing behind";
}

TEST_F(message_step, load_font_takes_only_files_inside_the_game_folder) {
    game.write("font/sub/keep.txt", "");
    game.write("font/a.ttf", "not really a font");
    game.write("b.ttf", "not really a font");
    run_mode = 0;
    headless_push_answers({os_box_answer::retry, os_box_answer::retry, os_box_answer::retry});
    run(R"(
        pushs "b.ttf"
        builtin_pop load_font 1
        pushs "a.ttf"
        builtin_pop load_font 1
        pushs "missing.ttf"
        builtin_pop load_font 1
        pushs "font\\sub\\..\\a.ttf"
        builtin_pop load_font 1
        pushs "/etc/hostname"
        builtin_pop load_font 1)");
    // The file in the game folder and the one in font\ are found; a ".." part or an absolute path is
    // never taken, even where the file is there.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].find("load_font: ファイル[missing.ttf]が存在しません"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("[font\\sub\\..\\a.ttf]"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("[/etc/hostname]"), std::string::npos) << reports[2];
    run_mode = 1;
}

// Direct text on the thread's own style stack: a box centres the text and leaves y where it was.
TEST_F(message_step, fontout_centres_text_in_a_box_and_puts_y_back) {
    const std::string page = std::to_string(window->id);
    run("    push 30\n    push 20\n    push " + page + "\n    builtin_pop fontout_locate 3\n" +
        R"(
        push 20
        pushs "ＭＳ ゴシック"
        builtin_pop fontout_font 2
        push 40
        push 200
        pushs "あいう"
        builtin_pop fontout 3)");
    ASSERT_NE(main->text_styles, nullptr);
    const text_style& s = *main->text_styles->top;
    EXPECT_EQ(s.next, nullptr) << "the first use made one style";
    EXPECT_EQ(s.size, 20);
    const int32_t w = text_measure(s, "あいう", false, nullptr);
    ASSERT_GT(w, 0);
    EXPECT_EQ(s.cursor_x, 20 + (200 - w) / 2 + w);
    EXPECT_EQ(s.cursor_y, 30);
    const int32_t left = 20 + (200 - w) / 2;
    EXPECT_TRUE(inked(left, 40, w, 20)) << "drawn 10 pixels down, centred";
    EXPECT_FALSE(inked(0, 0, left - 2, 140)) << "nothing left of the centred text";
    EXPECT_FALSE(inked(0, 0, 240, 38)) << "nothing above it";

    // The thread's styles go with it.
    thread_clear(main);
    EXPECT_EQ(main->text_styles, nullptr);
}

}  // namespace
}  // namespace text_test
