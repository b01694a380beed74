// The text engine's tests: a settings file of the test's choosing, a box font (every single-byte
// character 10 pixels wide, every double-byte one 20, at scale 1), a clean console and backlog, and a
// main thread whose events the tests watch.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/files/vfs.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/control_escape.h"
#include "graphics/text/kinsoku.h"
#include "graphics/text/text_install.h"
#include "graphics/text/text_services.h"
#include "tests/core/script_machine_reset.h"
#include "tests/core/vm/script_fixture.h"
#include "tests/support/temp_folder.h"

namespace text_test {

inline int32_t box_extent(uint32_t code) { return code > 0xFF ? 20 : 10; }

class text_scene : public testing::Test {
protected:
    void SetUp() override {
        clean();
        vfs_set_base_folder(game.path());
        settings("");
        text_services.glyph_scale = [] { return 1; };
        text_services.glyph_extent = box_extent;
        main = thread_alloc(0);
        set_current_thread(main);
    }
    void TearDown() override { clean(); }
    static void clean() {
        script_machine_clear();
        text_services_reset();
        text_escape_hooks_reset();
        console_clear_all();
        backlog_clear_all();
        kinsoku_sets_reset();
        vfs_clear();
        env_clear();
    }

    // The settings file's lines ("KEY\tvalue\n" each), read afresh.
    void settings(std::string_view lines) {
        game.write("brivel.env", lines);
        env_clear();
        kinsoku_sets_reset();
        env_load("brivel.env");
    }

    // Registers a do-nothing handler of the main thread for each event an escape can raise, so that
    // raised() sees them.
    void watch_events() {
        std::string source = ".lines 1\n.entry start\n";
        for (const watched_event& w : watched) source += ".function $" + std::string(w.name) + "@GLOBAL\n    ret\n";
        source += "start:\n    ret\n";
        ASSERT_NE(load_script("events", source), nullptr);
        for (const watched_event& w : watched) event_add_last(w.key, crc32_str("$" + std::string(w.name) + "@GLOBAL"));
    }
    // The events raised since the last call, oldest first: the event's name and its arguments, first
    // argument first ("script 1 3"). The handler frames are taken off the main thread.
    std::vector<std::string> raised() {
        std::vector<std::string> out;
        for (int32_t d = 1; d <= main->depth; ++d) {
            const call_frame& f = main->frames[d];
            std::string entry = "?";
            for (const watched_event& w : watched)
                if (f.ip == lookup_function(crc32_str("$" + std::string(w.name) + "@GLOBAL"))) entry = w.name;
            const value_slot* stack = main->stack.slots;
            int32_t argc = slot_int(stack[f.base - 1]);
            for (int32_t k = 1; k <= argc; ++k) {
                const value_slot& v = stack[f.base - 1 - uint32_t(k)];
                entry += " ";
                entry += slot_type(v) == type_string ? std::string(string_text(slot_handle(v)))
                                                     : std::to_string(slot_int(v));
            }
            out.push_back(entry);
        }
        while (main->depth > 0) {
            while (main->frames[main->depth].sp > main->frames[main->depth - 1].sp) {
                set_current_thread(main);
                vm_pop();
            }
            --main->depth;
            thread_sync_current_frame();
        }
        return out;
    }

    struct watched_event {
        const char* name;
        uint32_t key;
    };
    static constexpr watched_event watched[] = {
        {"new_line", escape_event_new_line},
        {"page", escape_event_page},
        {"replayed_page", escape_event_replayed_page},
        {"clear", escape_event_clear},
        {"script", escape_event_script},
        {"text", escape_event_text},
    };

    temp_folder game;
    thread* main = nullptr;
};

}  // namespace text_test
