// The program's start-up fills every hook member whose subsystem is built: after it, the members still
// at their fallback are exactly those waiting for a subsystem to come.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/diag/script_provider.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/text/control_escape.h"
#include "graphics/text/text_render.h"
#include "shell/app/install.h"
#include "shell/input/input_state.h"
#include "shell/app/startup_hooks.h"
#include "shell/app/startup.h"
#include "shell/save/save_file.h"
#include "shell/window/main_window_handler.h"
#include "shell/window/window_hooks.h"
#include "core/config/user_settings.h"
#include "tests/support/temp_folder.h"
#include "tools/bvo_assembler.h"

namespace {

// One hook table seen as its members: function pointers, compared by their bytes.
struct hook_table_view {
    const char* name;
    std::span<const char* const> members;
    const unsigned char* live;
    const unsigned char* fallbacks;
    void (*reset)();
};

template <class Table>
hook_table_view view(const char* name, const Table& live, const Table& fallbacks, std::span<const char* const> members,
                     void (*reset)()) {
    EXPECT_EQ(members.size() * sizeof(void (*)()), sizeof(Table)) << name;
    return {name, members, reinterpret_cast<const unsigned char*>(&live),
            reinterpret_cast<const unsigned char*>(&fallbacks), reset};
}

// Every hook table of the program. (The error reporter's report_error_hooks are overrides for tests,
// whose fallbacks are the real behaviour; no subsystem fills them.) Every table follows one naming: <name>, <name>_fallbacks, <name>_members, <name>_reset.
#define HOOK_TABLE(name) view(#name, name, name##_fallbacks, name##_members, name##_reset)

std::vector<hook_table_view> hook_tables() {
    return {
        HOOK_TABLE(script_provider),
        HOOK_TABLE(report_error_services),
        HOOK_TABLE(main_loop_hooks),
        HOOK_TABLE(skip_hooks),
        HOOK_TABLE(text_hooks),
        HOOK_TABLE(line_hooks),
        HOOK_TABLE(thread_extension_hooks),
        HOOK_TABLE(general_builtin_hooks),
        HOOK_TABLE(system_builtin_hooks),
        HOOK_TABLE(message_box_hooks),
        HOOK_TABLE(presentation_hooks),
        HOOK_TABLE(window_geometry_hooks),
        HOOK_TABLE(text_escape_hooks),
        HOOK_TABLE(text_render_hooks),
        HOOK_TABLE(startup_hooks),
        HOOK_TABLE(window_hooks),
        HOOK_TABLE(settings_audio_hooks),
    };
}

#undef HOOK_TABLE

// "table.member" of every member.
std::set<std::string> all_members() {
    std::set<std::string> found;
    for (const hook_table_view& t : hook_tables())
        for (const char* m : t.members) found.insert(std::string(t.name) + "." + m);
    return found;
}

// "table.member" of every member whose bytes are its fallback's.
std::set<std::string> members_at_fallback() {
    std::set<std::string> found;
    constexpr std::size_t width = sizeof(void (*)());
    for (const hook_table_view& t : hook_tables())
        for (std::size_t i = 0; i < t.members.size(); ++i)
            if (std::memcmp(t.live + i * width, t.fallbacks + i * width, width) == 0)
                found.insert(std::string(t.name) + "." + t.members[i]);
    return found;
}

// The subsystems not built yet.
constexpr std::string_view later_subsystems[] = {"text", "sound", "movie", "shell", "save", "dialogs", "devtools"};

struct waiting_member {
    const char* member;
    const char* subsystem;
};

// Every member the start-up leaves at its fallback, with the subsystem that will fill it.
// (None waits now; a member that comes to wait goes in here.)
constexpr std::array<waiting_member, 0> waiting{};

std::vector<std::string>& steps_taken() {
    static std::vector<std::string> steps;
    return steps;
}

constexpr const char* start_script = R"(
    .lines 4
    .entry start
    .function $init@GLOBAL
        line 1
        ret
    start:
        line 3
        ret
)";

// A tiny development game in a folder of its own, brought up to just before its start script runs.
// Every test program's process runs the start-up at most once.
class hook_wiring : public testing::Test {
protected:
    void SetUp() override {
        if (started) return;
        started = true;
        static temp_folder game;
        game.write("brivel.env", "TITLEBAR\thook wiring\n");
        bvo_assembly start = bvo_assemble(start_script);
        ASSERT_TRUE(start.ok) << start.error;
        game.write("update/start.bvo", start.file);
        static scoped_current_folder here(game.path());
        startup_trace_set([](std::string_view step) { steps_taken().emplace_back(step); });
        program_start();
        startup_trace_set(nullptr);
    }
    static inline bool started = false;
};

TEST_F(hook_wiring, only_members_of_subsystems_to_come_wait_after_start_up) {
    std::set<std::string> listed, members = all_members();
    for (const waiting_member& w : waiting) {
        SCOPED_TRACE(w.member);
        EXPECT_TRUE(listed.insert(w.member).second) << "listed twice";
        EXPECT_TRUE(members.count(w.member)) << "no such member";
        bool known = std::string_view(w.subsystem) == "graphics" ||
                     std::ranges::find(later_subsystems, std::string_view(w.subsystem)) != std::end(later_subsystems);
        EXPECT_TRUE(known) << w.subsystem;
    }
    std::set<std::string> at_fallback = members_at_fallback();
    for (const std::string& m : at_fallback)
        EXPECT_TRUE(listed.count(m)) << m << " is at its fallback after start-up but waits for no subsystem";
    for (const std::string& m : listed)
        EXPECT_TRUE(at_fallback.count(m)) << m << " is filled at start-up: take it out of the waiting table";
}

// Each step may use what the ones before it prepared: the settings come before the folders they
// name, the single-instance lock before anything is written, the data sets before the window, the
// window before what draws in it.
TEST_F(hook_wiring, start_up_takes_its_steps_in_order) {
    const std::vector<std::string> expected = {
        "exit handler", "install",  "run mode",       "processor",    "settings", "folders",
        "single instance", "abnormal end", "mci",     "data sets",    "handlers", "window",
        "settings cache", "glyph caches",  "show",    "geometry",     "callbacks", "timer",
        "screen page",
    };
    EXPECT_EQ(steps_taken(), expected);
}

// The window's message handlers join the chain in the order every message must meet them.
TEST_F(hook_wiring, handlers_join_the_chain_in_order) {
    int window = msg_handler_slot(main_window_handler);
    int paint = msg_handler_slot(screen_paint_handler);
    int input = msg_handler_slot(input_message_handler);
    int geometry = msg_handler_slot(window_geometry_handler);
    EXPECT_EQ(window, 0) << "the main window handler comes first";
    EXPECT_LT(window, paint);
    EXPECT_LT(paint, input);
    EXPECT_LT(input, geometry);
}

TEST_F(hook_wiring, the_resets_put_back_every_fallback) {
    std::size_t members = 0;
    for (const hook_table_view& t : hook_tables()) {
        t.reset();
        members += t.members.size();
    }
    EXPECT_EQ(members_at_fallback().size(), members);
    subsystems_install();  // the tables as the start-up left them, for whatever runs next
}

}  // namespace
