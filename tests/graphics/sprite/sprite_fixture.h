// A scene for the compositor tests: a 640 x 480 screen page presented 1:1, the compositor installed,
// no sprites or grids, the default settings, and a main thread on which the sprite built-ins run
// through the dispatcher.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "graphics/display/screen_present.h"
#include "graphics/graphics_install.h"
#include "graphics/page/page.h"
#include "graphics/sprite/sprite.h"
#include "platform/headless/headless_control.h"
#include "tests/core/script_machine_reset.h"

namespace sprite_test {

// A built-in argument: an int, a float, a text, or a value (an array) pushed as it is, its
// reference handed over.
struct arg {
    enum class kind { integer, real, text, value } k;
    int32_t i = 0;
    float f = 0;
    std::string s;
    value_slot v{};
    arg(int32_t v) : k(kind::integer), i(v) {}
    arg(uint32_t v) : k(kind::integer), i(int32_t(v)) {}
    arg(float v) : k(kind::real), f(v) {}
    arg(const char* v) : k(kind::text), s(v) {}
    arg(value_slot value) : k(kind::value), v(value) {}
};

// 0xRRGGBB of a 32-bit page's pixel (the fourth byte left out).
inline uint32_t rgb(const page& p, int x, int y) {
    const uint8_t* q = page_row(p, y) + 4 * x;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

inline void fill(page& p, uint32_t rgb_colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* q = page_row(p, y) + 4 * x;
            q[0] = uint8_t(rgb_colour);
            q[1] = uint8_t(rgb_colour >> 8);
            q[2] = uint8_t(rgb_colour >> 16);
            q[3] = 0;
        }
}

// Every byte of an 8-bit page := v.
inline void fill_bytes(page& p, uint8_t v) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) page_row(p, y)[x] = v;
}

class sprite_scene : public testing::Test {
protected:
    void SetUp() override {
        clean();
        graphics_install();
        main = thread_alloc(0);
        set_current_thread(main);
        screen = page_create32_clear(640, 480, 1)->id;
        presentation.screen_page = screen;
        presentation.screen_w = presentation.present_w = 640;
        presentation.screen_h = presentation.present_h = 480;
        at(1000);
    }
    void TearDown() override { clean(); }
    static void clean() {
        script_machine_clear();
        sprite_state_clear();
        presentation_reset();
        page_free_all();
        env_clear();
    }

    // The frame time.
    static void at(int32_t t) { script_clock.frame_time = t; }
    // A frame at frame time t.
    static void frame_at(int32_t t) {
        at(t);
        sprite_render_frame();
    }

    page& screen_page() const { return *page_find(screen); }
    // A 32-bit page of one colour (not kept).
    static page& solid(int w, int h, uint32_t colour) {
        page& p = *page_create32(w, h, 0);
        fill(p, colour);
        return p;
    }
    // A grid's cells, one text line per row: '#' flagged, '.' clear.
    static std::string cells(const dirty_tile_grid& g) {
        std::string s;
        for (int r = 0; r < g.rows; ++r) {
            for (int c = 0; c < g.cols; ++c) s += g.cells[size_t(r * g.cols + c)] ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    static int flagged(const dirty_tile_grid& g) {
        int n = 0;
        for (uint8_t c : g.cells) n += c;
        return n;
    }
    dirty_tile_grid& screen_grid() {
        dirty_tile_grid* g = dirty_tile_grid_find(screen);
        if (!g) g = dirty_tile_grid_create_screen(1);
        return *g;
    }

    // Calls a built-in with the arguments in script order: its int result, or its float result.
    // A wait (the built-in asked to be called again) gives -999 and leaves nothing on the stack.
    int32_t call(std::string_view name, const std::vector<arg>& args = {}) {
        value_slot r = invoke(name, args);
        return waited ? -999 : slot_int(r);
    }
    float call_float(std::string_view name, const std::vector<arg>& args = {}) {
        return slot_float(invoke(name, args));
    }

    value_slot invoke(std::string_view name, const std::vector<arg>& args) {
        set_current_thread(current_thread ? current_thread : main);
        const uint32_t sp_before = current_frame->sp;
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->k == arg::kind::integer)
                vm_push_int(it->i);
            else if (it->k == arg::kind::real)
                vm_push_float(it->f);
            else if (it->k == arg::kind::value)
                vm_push_value(it->v);
            else
                vm_push_string(it->s.c_str());
        }
        stop_code = stop_run;
        builtin_invoke(crc32_str("$" + std::string(name) + "@BRIVEL_INTER"), int32_t(args.size()), false);
        waited = stop_code == stop_rerun;
        value_slot r{};
        if (waited) {
            EXPECT_EQ(current_frame->sp, sp_before + args.size()) << name;
            current_frame->ip += builtin_call_length;
        } else {
            EXPECT_EQ(current_frame->sp, sp_before + 1) << name;
            r = *vm_top();
        }
        while (current_frame->sp > sp_before) vm_pop();
        stop_code = stop_run;
        return r;
    }

    // A development run whose error boxes are answered with Retry; the texts of the boxes shown.
    static void development_run() { run_mode = 0; }
    static void answer_retry(int n) {
        for (int i = 0; i < n; ++i) headless_push_answers({os_box_answer::retry});
    }
    static std::vector<std::string> box_texts() {
        std::vector<std::string> out;
        for (const headless_box& b : headless_boxes()) out.push_back(b.text);
        return out;
    }
    static bool boxed(std::string_view text) {
        for (const headless_box& b : headless_boxes())
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }

    uint32_t screen = 0;
    thread* main = nullptr;
    bool waited = false;
};

}  // namespace sprite_test
