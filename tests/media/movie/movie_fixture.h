// A game folder with the test movies in "movie\", a 640 x 480 main window presenting a grey screen
// page 1:1, the graphics and the movies installed, a store of its own and a main thread on which the
// movie built-ins run through the dispatcher. The clock moves in steps of 10 ms, each followed by
// the message pump, as the main loop does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/files/crc.h"
#include "core/files/vfs.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/value_stack.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/graphics_install.h"
#include "graphics/page/page.h"
#include "media/movie/movie_install.h"
#include "media/movie/movie_player.h"
#include "platform/headless/headless_control.h"
#include "platform/os_audio_internal.h"
#include "platform/os_present.h"
#include "platform/os_store.h"
#include "tests/core/script_machine_reset.h"
#include "tests/support/temp_folder.h"

constexpr uint32_t screen_grey = 0x404040;

// Every channel of an 0xRRGGBB pixel within 32 of the other's (the movies go through YUV).
inline bool near_colour(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -32 || d > 32) return false;
    }
    return true;
}

inline uint32_t page_rgb(const page& p, int x, int y) {
    const uint8_t* q = page_row(p, y) + 4 * x;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

class movie_test : public testing::Test {
protected:
    void SetUp() override {
        script_machine_clear();
        main = script_machine_start();
        os_store_set_root(store.host_path());
        vfs_clear();
        env_clear();
        registry_clear();
        presentation_reset();
        window_geometry_reset();
        graphics_install();
        movie_install();
        window = os_window_create("movies", {0, 0, 640, 480}, 0, main_window_proc);
        main_window_set(window);
        page* screen = page_create32_clear(640, 480, 1);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                uint8_t* q = page_row(*screen, y) + 4 * x;
                q[0] = q[1] = q[2] = 0x40;
            }
        set_screen_page(screen);
        pump_messages();
        std::filesystem::create_directories("movie");
        for (const auto& e : std::filesystem::directory_iterator(BRIVEL_TEST_MOVIES))
            std::filesystem::copy_file(e.path(), "movie" / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    void TearDown() override {
        movie_player_reset();
        msg_handler_remove(movie_timer_handler);
        msg_handler_remove(screen_paint_handler);
        msg_handler_remove(window_geometry_handler);
        presentation_reset();
        presentation_hooks_reset();
        window_geometry_reset();
        window_geometry_hooks_reset();
        page_free_all();
        main_window_set(0);
        script_machine_clear();
        registry_clear();
        env_clear();
        os_audio_close();
    }

    static void method(int m) { set_movie_play_method(m); }

    // Time passes in steps of 10 ms, each followed by the message pump.
    static void run_for(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            headless_advance(10);
            pump_messages();
        }
    }

    static headless_image shown() { return headless_window_pixels(main_window()); }

    uint32_t sp() const { return main->frames[main->depth].sp; }

    struct arg {
        bool text;
        int32_t i;
        std::string s;
        arg(int32_t v) : text(false), i(v) {}
        arg(const char* v) : text(true), i(0), s(v) {}
    };

    // Runs a built-in through the dispatcher: its int result, or -1000 when it waits.
    int32_t call(std::string_view name, const std::vector<arg>& args = {}) {
        uint32_t before = sp();
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->text)
                vm_push_string(it->s.c_str());
            else
                vm_push_int(it->i);
        }
        main->frames[main->depth].ip = builtin_call_length;
        builtin_invoke(crc32_str("$" + std::string(name) + "@BRIVEL_INTER"), int32_t(args.size()), false);
        if (get_stop_code() == stop_rerun) {
            set_stop_code(stop_run);
            *vm_current_stack.sp = before;
            return -1000;
        }
        EXPECT_EQ(sp(), before + 1) << name;
        int32_t r = slot_int(main->stack.slots[sp() - 1]);
        *vm_current_stack.sp -= 1;
        return r;
    }

    static std::string stored(std::string_view name) {
        return os_store_read("Software\\BRIVEL_SYSTEM\\BRIVEL_RUNTIME", name).value_or("(none)");
    }

    // The one movie buffer of the mixer, if any.
    static std::optional<os_audio_buffer_state> movie_sound() {
        std::vector<os_audio_buffer> all = os_audio_buffers();
        if (all.empty()) return std::nullopt;
        return os_audio_buffer_state_of(all.back());
    }

    temp_folder store;
    os_window window = 0;
    thread* main = nullptr;
};
