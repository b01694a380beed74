// System requests through the script machine: posting and dispatch into events, the notify event
// while a system-menu section is open, the input switch, native loads, and the section's hit areas.
#include "shell/window/system_requests.h"

#include "core/files/crc.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "shell/input/hit_areas.h"
#include "tests/shell/window/window_fixture.h"

namespace {

// Follows a system request from the moment it is asked to the script function that an event runs
// for it. The first fixture loads this script, leaves main in test_wait and ties a handler to each
// request event; a test then asks for a code, runs a few passes and reads in script_log what the
// handlers wrote. The second group works without requests: it calls script functions directly on a
// thread and looks at the hit areas that sysmenu_begin sets aside and sysmenu_end gives back.
constexpr const char* handlers = R"(
    .lines 60
    .function $on_load@GLOBAL
        line 2
        pushs "load"
        builtin_pop test_log 1
        ret
    .function $on_save@GLOBAL
        line 4
        pushs "save"
        builtin_pop test_log 1
        ret
    .function $on_notify@GLOBAL
        line 6
        pushs "notify"
        builtin_pop test_log 1
        ret
    .function $on_wide@GLOBAL
        line 8
        load int local -2
        pushs "wide"
        builtin_pop test_log 2
        ret
    .function $on_close@GLOBAL
        line 10
        pushs "close"
        builtin_pop test_log 1
        ret
    ; The save screen: a section of its own while it shows.
    .function $save_screen@GLOBAL
        line 12
        builtin_pop sysmenu_begin 0
        pushs "save screen"
        builtin_pop test_log 1
        ret
    .function $save_screen_end@GLOBAL
        line 14
        builtin_pop sysmenu_end 0
        ret
    .function main
        line 16
        push -1
        builtin_pop test_wait 1
        ret
)";

class system_requests : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        load_script("start", handlers);
        start_at(crc32_of("main"));
        // Events name their function by the CRC-32 of its full name, so each string must match a
        // .function line of the script exactly.
        event_add_last(request_event_load, crc32_of("$on_load@GLOBAL"));
        event_add_last(request_event_save, crc32_of("$on_save@GLOBAL"));
        event_add_last(request_event_notify, crc32_of("$on_notify@GLOBAL"));
        event_add_last(request_event_wide_mode, crc32_of("$on_wide@GLOBAL"));
        event_add_last(request_event_close, crc32_of("$on_close@GLOBAL"));
    }
    // Three passes are enough in these tests for a request to be dispatched and its handler to
    // finish.
    static void passes(int n = 3) { EXPECT_EQ(run_passes(n), 0); }
    // Sends an event without any request behind it, which is how a test opens or ends a section by
    // itself.
    static void raise(const char* name) { event_send(crc32_str(name), 0, false); }
};

// There is room for one pending code: 3 overwrites 1, so only the save handler runs. The current
// code stays at 3 after that handler has returned.
TEST_F(system_requests, a_later_post_replaces_one_not_yet_dispatched) {
    system_request_ask(1);
    system_request_ask(3);
    passes();
    EXPECT_EQ(script_log, std::vector<std::string>{"save"});
    EXPECT_EQ(system_request_current(), 3);
    EXPECT_EQ(system_request_pending_code(), 0);
}

TEST_F(system_requests, a_section_for_save_refuses_f2_and_lets_f3_notify_once_and_wait) {
    event_remove(request_event_save, crc32_of("$on_save@GLOBAL"));
    event_add_last(request_event_save, crc32_of("$save_screen@GLOBAL"));
    event_add_last(crc32_of("save_screen_end"), crc32_of("$save_screen_end@GLOBAL"));
    system_request_ask(3);
    passes();
    ASSERT_EQ(script_log, std::vector<std::string>{"save screen"});
    // The section remembers the request it was opened for, and this code decides what is refused
    // while it is open.
    EXPECT_EQ(sysmenu_section_code(), 3);

    EXPECT_EQ(system_request_can_post(3), 0);  // F2 again
    passes();
    EXPECT_EQ(script_log.size(), 1u);
    system_request_ask(1);  // F3
    passes();
    EXPECT_EQ(script_log, (std::vector<std::string>{"save screen", "notify"}));
    // Three passes went by with one notify in the log: the request stays pending but is not
    // announced again.
    EXPECT_EQ(system_request_pending_code(), 1);

    raise("save_screen_end");
    passes();
    EXPECT_EQ(sysmenu_section_code(), 0);
    EXPECT_EQ(script_log, (std::vector<std::string>{"save screen", "notify", "load"}));
}

// With no request of its own, the section has none to refuse, so even 3, which a save section
// turns down, is announced.
TEST_F(system_requests, a_section_opened_without_a_request_takes_every_request_as_a_notify) {
    event_add_last(crc32_of("open"), crc32_of("$save_screen@GLOBAL"));
    raise("open");
    passes();
    EXPECT_EQ(sysmenu_section_code(), sysmenu_without_request);
    system_request_ask(3);
    passes();
    EXPECT_EQ(script_log, (std::vector<std::string>{"save screen", "notify"}));
}

TEST_F(system_requests, while_input_is_disabled_only_the_screen_and_close_requests_post) {
    input_state.script_input_disabled = 1;
    struct post_case {
        int32_t code;
        bool posts;
    };
    const post_case cases[] = {{1, false},  {3, false}, {5, false}, {6, false}, {96, false}, {99, false},
                               {92, true},  {93, true}, {94, true}, {95, true}};
    for (const post_case& c : cases) {
        SCOPED_TRACE(c.code);
        system_request_post(c.code);
        EXPECT_EQ(take_pending(), c.posts ? c.code : 0);
    }
    // While a request is being handled, input is allowed again.
    system_request_post(95);
    // Dispatch makes 95 the request being handled, so 1 is accepted although script_input_disabled
    // is still 1.
    system_request_dispatch();
    system_request_post(1);
    EXPECT_EQ(system_request_pending_code(), 1);
}

TEST_F(system_requests, wide_mode_passes_the_stored_value) {
    reg_value_set(reg_value::WideMode, 1);
    system_request_ask(94);
    passes();
    EXPECT_EQ(script_log, std::vector<std::string>{"wide 1"});
}

TEST_F(system_requests, unknown_codes_are_consumed_without_effect) {
    system_request_ask(7);
    passes();
    EXPECT_TRUE(script_log.empty());
    EXPECT_EQ(system_request_pending_code(), 0);
    // The code becomes the current one even though no event belongs to it.
    EXPECT_EQ(system_request_current(), 7);
}

TEST_F(system_requests, direction_keys_and_left_clicks_forget_the_pending_request) {
    for (uint32_t msg : {uint32_t(OS_MSG_KEYDOWN), uint32_t(OS_MSG_LBUTTONDOWN)}) {
        SCOPED_TRACE(msg);
        system_request_ask(3);
        input_message_handler(0, msg, msg == OS_MSG_KEYDOWN ? uint32_t(OS_VK_DOWN) : uint32_t(OS_MK_LBUTTON), os_make_point(10, 10));
        EXPECT_EQ(system_request_pending_code(), 0);
    }
    system_request_ask(3);
    input_message_handler(0, OS_MSG_KEYDOWN, OS_VK_A, 0);
    EXPECT_EQ(system_request_pending_code(), 3);
}

TEST_F(system_requests, a_reset_clears_the_section_the_requests_and_the_save_switches) {
    save_offered(true);
    save_state.point_enabled = 1;
    event_add_last(crc32_of("open"), crc32_of("$save_screen@GLOBAL"));
    raise("open");
    passes();
    system_request_ask(1);
    system_requests_reset();
    EXPECT_EQ(sysmenu_section_code(), 0);
    EXPECT_EQ(system_request_pending_code(), 0);
    EXPECT_EQ(system_request_current(), 0);
    // Each switch was set to 1 above, so the sum falls from 3 to 0 only if all of them were
    // cleared.
    EXPECT_EQ(save_state.menu_enabled + save_state.point_enabled + save_state.snapshot_exists, 0);
}

// --- The section's hit areas.

constexpr const char* sections = R"(
    .lines 60
    .function $add@GLOBAL
        line 2
        args int
        push 0
        push 0
        push 0
        push 0
        push 10
        push 10
        push 0
        push 0
        load int local -2
        builtin_pop hitarea_add 9
        ret
    .function $begin@GLOBAL
        line 4
        builtin_pop sysmenu_begin 0
        ret
    .function $end@GLOBAL
        line 6
        builtin_pop sysmenu_end 0
        ret
    .function main
        line 8
        push -1
        builtin_pop test_wait 1
        ret
)";

// Hit areas belong to a thread, so the tests choose the thread for each call. $add passes its
// argument as the last of nine values to hitarea_add, and area_ids() reads it back as the id.
class sysmenu_sections : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        load_script("start", sections);
        start_at(crc32_of("main"));
    }
    // Runs a function of the script on the thread, to its end.
    static void call_on(thread* t, const char* function, std::initializer_list<int32_t> args = {}) {
        set_current_thread(t);
        // Pushes from the last argument to the first; an empty list pushes nothing.
        for (auto it = args.end(); it != args.begin();) vm_push_int(*--it);
        call_script_function(crc32_str(function), int32_t(args.size()));
        t->frames[t->depth - 1].discard_result = 1;
        // This is the depth before the call. With one frame on the thread the call makes it 2, and
        // the loop runs until it is 1 again, so the function must return.
        int32_t depth = t->depth - 1;
        while (t->depth > depth) vm_run();
    }
    static std::vector<int32_t> area_ids(thread* t) {
        std::vector<int32_t> ids;
        if (t->hit_areas)
            for (const hit_area& a : t->hit_areas->areas) ids.push_back(a.id);
        return ids;
    }
};

TEST_F(sysmenu_sections, a_section_sets_the_areas_aside_and_gives_them_back) {
    thread* t = main_thread();
    call_on(t, "$add@GLOBAL", {1});
    call_on(t, "$begin@GLOBAL");
    EXPECT_TRUE(area_ids(t).empty());
    call_on(t, "$add@GLOBAL", {2});
    call_on(t, "$end@GLOBAL");
    EXPECT_EQ(area_ids(t), std::vector<int32_t>{1});
}

// The second begin drops area 2 but does not overwrite the set already put aside, and a single end
// brings area 1 back.
TEST_F(sysmenu_sections, a_second_begin_keeps_the_areas_set_aside_first) {
    thread* t = main_thread();
    call_on(t, "$add@GLOBAL", {1});
    call_on(t, "$begin@GLOBAL");
    call_on(t, "$add@GLOBAL", {2});
    call_on(t, "$begin@GLOBAL");
    EXPECT_TRUE(area_ids(t).empty());
    call_on(t, "$add@GLOBAL", {3});
    call_on(t, "$end@GLOBAL");
    EXPECT_EQ(area_ids(t), std::vector<int32_t>{1});
}

TEST_F(sysmenu_sections, set_aside_areas_stay_with_the_thread_that_opened_the_section) {
    thread* a = main_thread();
    call_on(a, "$add@GLOBAL", {1});
    call_on(a, "$begin@GLOBAL");
    thread* b = thread_alloc(7);
    // The new thread never went through start_at(), so its bottom frame needs a valid place in the
    // script for calls to return to.
    b->frames[0].ip = lookup_function(crc32_str("main"));
    call_on(b, "$add@GLOBAL", {5});
    call_on(b, "$end@GLOBAL");  // another thread ends the section: it gets nothing of a's
    EXPECT_TRUE(area_ids(b).empty());
    call_on(a, "$end@GLOBAL");
    EXPECT_EQ(area_ids(a), std::vector<int32_t>{1});
    // A thread that ends with its areas set aside takes them with it (the sanitizer build sees a leak).
    call_on(b, "$add@GLOBAL", {6});
    call_on(b, "$begin@GLOBAL");
    thread_free(b);
    // call_on() left b as the current thread, and b has just been freed.
    set_current_thread(a);
}

TEST_F(sysmenu_sections, a_load_from_a_script_frees_the_areas_set_aside) {
    thread* t = main_thread();
    call_on(t, "$add@GLOBAL", {1});
    call_on(t, "$begin@GLOBAL");
    set_current_thread(t);
    // Closes the section without giving anything back, so the later $end finds no areas to restore
    // and area 1 is gone.
    sysmenu_close_for_load();
    EXPECT_EQ(sysmenu_section_code(), 0);
    call_on(t, "$end@GLOBAL");
    EXPECT_TRUE(area_ids(t).empty());
}

}  // namespace
