// The dialog host: a template's record driven by the headless actions, and the file dialogs.
#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_files.h"

namespace {

// The group flag on 1054 and 1056 splits the four radios into two pairs, so the order of these
// rows matters: each flagged radio starts a group that runs on to the next one.
constexpr os_control_template controls[] = {
    {1, os_control_kind::button, "OK", 10, 80, 50, 14, OS_CONTROL_DEFAULT},
    {2, os_control_kind::button, "Cancel", 70, 80, 50, 14},
    {1001, os_control_kind::trackbar, "", 10, 10, 100, 15},
    {1004, os_control_kind::check, "check", 10, 30, 100, 10},
    {1054, os_control_kind::radio, "a", 10, 40, 40, 10, OS_CONTROL_GROUP},
    {1055, os_control_kind::radio, "b", 50, 40, 40, 10},
    {1056, os_control_kind::radio, "c", 10, 50, 40, 10, OS_CONTROL_GROUP},
    {1057, os_control_kind::radio, "d", 50, 50, 40, 10},
    {1009, os_control_kind::combo, "", 10, 60, 100, 60},
    {1011, os_control_kind::edit, "", 10, 70, 100, 12},
    {1060, os_control_kind::preview, "", 120, 10, 40, 20},
};
constexpr os_dialog_template test_dialog = {"TESTDIALOG", "caption", "font",   9,
                                            200,          100,       controls, std::size(controls)};

// What a run's procedure heard, handed over as the dialog's user pointer. The slider starts at -1,
// outside its range of 0 to 5000, so a value never read back can't pass for a real one.
struct heard {
    std::vector<std::string> events;
    int32_t slider_seen = -1;
    int paints = 0;
};

// Expects the user pointer to be a live heard, since it is dereferenced on every event. Only
// commands 1 and 2 end the dialog, and their id becomes the result of os_dialog_run.
void proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t value) {
    heard& h = *static_cast<heard*>(d.user);
    switch (e) {
        case os_dialog_event::init:
            // The range is set at init, ahead of the first action, so that a slide to 9000 has
            // 5000 to be clamped to.
            os_dialog_set_range(d, 1001, 0, 5000);
            // Two rows make 0 and 1 the valid selections, so selecting row 5 changes nothing.
            os_dialog_set_rows(d, 1009, {"one", "two"});
            os_dialog_set_timer(d, 7, 100);
            h.events.push_back("init");
            break;
        case os_dialog_event::command:
            h.events.push_back("command " + std::to_string(id));
            // The value is read back inside the handler, which shows that the control had changed
            // before the command arrived.
            if (id == 1001) h.slider_seen = os_dialog_value(d, 1001);
            if (id == 1 || id == 2) os_dialog_end(d, id);
            break;
        case os_dialog_event::row: h.events.push_back("row " + std::to_string(value)); break;
        case os_dialog_event::timer: h.events.push_back("timer " + std::to_string(id)); break;
        // Paints are counted apart from the events, so the exact event lists below don't depend on
        // how often the preview is drawn.
        case os_dialog_event::paint: ++h.paints; break;
        default: break;
    }
}

headless_dialog_action act(std::string verb, int32_t id = 0, int32_t value = 0, std::string text = {}) {
    return headless_dialog_act(std::move(verb), id, value, std::move(text));
}

TEST(dialog_host, actions_change_the_controls_before_the_procedure_hears_of_them) {
    heard h;
    // Actions are queued before the run, which returns only once the dialog has ended. Of these
    // nine, six are heard: the row past the end, the typed text and the click on the unknown id
    // 4242 give no event.
    headless_push_dialog_actions({act("slider", 1001, 9000), act("check", 1004, 1), act("click", 1055),
                                  act("click", 1057), act("select", 1009, 1), act("select", 1009, 5),
                                  act("text", 1011, 0, "typed"), act("click", 4242), act("ok")});
    EXPECT_EQ(os_dialog_run(0, test_dialog, proc, &h), 1);
    std::vector<std::string> expected = {"init",         "command 1001", "command 1004", "command 1055",
                                         "command 1057", "row 1",        "command 1"};
    EXPECT_EQ(h.events, expected);
    EXPECT_EQ(h.slider_seen, 5000) << "a slide is clamped to the range";
    ASSERT_EQ(headless_dialogs().size(), 1u);
    const headless_dialog_record& r = headless_dialogs()[0];
    EXPECT_EQ(r.name, "TESTDIALOG");
    EXPECT_EQ(r.result, 1);
    // A missing id gives -99, which no expectation below asks for, so a lost control fails instead
    // of passing as an unticked 0.
    auto value = [&](int32_t id) {
        for (const os_control& c : r.final_controls)
            if (c.id == id) return c.value;
        return -99;
    };
    // Radios of two groups: each keeps its own tick.
    EXPECT_EQ(value(1054), 0);
    EXPECT_EQ(value(1055), 1);
    EXPECT_EQ(value(1057), 1);
    EXPECT_EQ(value(1009), 1) << "a row past the end is no selection";
    EXPECT_FALSE(headless_input_state().ime_on) << "the edit box's input method is off again";
    for (const os_control& c : r.final_controls) {
        if (c.id == 1011) {
            EXPECT_EQ(c.text, "typed");
        }
    }
}

TEST(dialog_host, removed_and_disabled_controls_take_no_input) {
    heard h;
    // Changes the controls at init and then passes each event on to proc, so the events are still
    // recorded and the dialog can still end.
    auto p = [](os_dialog& d, os_dialog_event e, int32_t id, int32_t v) {
        if (e == os_dialog_event::init) {
            os_dialog_remove(d, 1004);
            os_dialog_enable(d, 1001, false);
        }
        proc(d, e, id, v);
    };
    // The first two actions aim at the removed check box and the disabled slider and leave no
    // event. Only cancel gets through, as command 2, which proc turns into the result.
    headless_push_dialog_actions({act("check", 1004, 1), act("slider", 1001, 10), act("cancel")});
    EXPECT_EQ(os_dialog_run(0, test_dialog, p, &h), 2);
    std::vector<std::string> expected = {"init", "command 2"};
    EXPECT_EQ(h.events, expected);
}

TEST(dialog_host, an_unattended_dialog_takes_its_default_command) {
    heard h;
    // Nothing is queued, so the last argument, 1, arrives as the command and proc ends the dialog
    // with it.
    EXPECT_EQ(os_dialog_run(0, test_dialog, proc, &h, 1), 1);
    // A procedure that ignores its default command ends with it all the same.
    auto deaf = [](os_dialog&, os_dialog_event, int32_t, int32_t) {};
    // Without the last argument the result is 2. The null user pointer is fine here because this
    // procedure never touches it; proc would dereference it.
    EXPECT_EQ(os_dialog_run(0, test_dialog, deaf, nullptr), 2);
}

TEST(dialog_host, timers_run_while_time_passes_for_the_next_action) {
    heard h;
    // An action later in the input file: the dialog waits for it, its timer ticking on the way.
    headless_input_script s = headless_input_parse("350 dialog ok\n");
    ASSERT_EQ(s.error_line, 0) << s.error;
    headless_input_load(s.events);
    // Read straight after loading the script, so the difference below covers just the wait for the
    // action at 350.
    uint32_t start = os_time_ms();
    EXPECT_EQ(os_dialog_run(0, test_dialog, proc, &h), 1);
    EXPECT_EQ(os_time_ms() - start, 350u);
    // With a period of 100 the ticks fall at 100, 200 and 300; the next would come at 400, after
    // the action at 350 has closed the dialog.
    EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "timer 7"), 3);
    EXPECT_EQ(h.events.back(), "command 1");
}

TEST(dialog_host, the_file_dialog_takes_its_name_box_and_asks_before_overwriting) {
    os_file_dialog_request r;
    r.save = true;
    r.folder = "out";
    r.default_extension = "bmp";
    r.suggested_name = "first";
    // The folder has to exist first, because a missing one makes the dialog use the current
    // folder.
    ASSERT_TRUE(os_make_folder("out"));
    // With nothing typed, the suggested name is taken and given the default extension: "first"
    // becomes "out\\first.bmp".
    headless_push_dialog_actions({act("ok")});
    EXPECT_EQ(os_file_dialog(r), std::optional<std::string>("out\\first.bmp"));
    // An existing file: a No keeps the dialog open, the next name is taken.
    ASSERT_TRUE(os_file_open("out\\first.bmp", "wb"));
    headless_push_answers({os_box_answer::no});
    // The first ok meets the existing first.bmp and the queued No, the typed name then replaces
    // it, and the second ok is accepted. "second.dat" keeps its own extension and is a new name,
    // so only one box is shown.
    headless_push_dialog_actions({act("ok"), act("text", 0, 0, "second.dat"), act("ok")});
    EXPECT_EQ(os_file_dialog(r), std::optional<std::string>("out\\second.dat"));
    EXPECT_EQ(headless_boxes().size(), 1u);
    headless_push_dialog_actions({act("text", 0, 0, "third"), act("cancel")});
    EXPECT_EQ(os_file_dialog(r), std::nullopt);
    EXPECT_EQ(os_file_dialog(r), std::nullopt) << "no action left cancels";
    ASSERT_EQ(headless_dialogs().size(), 4u);
    EXPECT_EQ(headless_dialogs()[0].name, "SAVEFILE");
    EXPECT_EQ(headless_dialogs()[0].result, 1);
    // Records are kept in order of the runs, so index 2 is the third one, where cancel threw away
    // the typed "third".
    EXPECT_EQ(headless_dialogs()[2].result, 2);
    // A folder that is not there opens the current one, as the sdl browser does.
    r.folder = "missing";
    headless_push_dialog_actions({act("ok")});
    // The expected path is built from a copy that names the current folder, since r itself still
    // says "missing".
    os_file_dialog_request here = r;
    here.folder = os_current_folder();
    EXPECT_EQ(os_file_dialog(r), os_file_dialog_path(here, "first"));
}

TEST(dialog_host, file_dialog_paths) {
    os_file_dialog_request r;
    r.folder = "C:\\games\\";
    r.default_extension = "txt";
    // The folder already ends in a separator, so no second one is put in.
    EXPECT_EQ(os_file_dialog_path(r, "a"), "C:\\games\\a.txt");
    EXPECT_EQ(os_file_dialog_path(r, "a.log"), "C:\\games\\a.log");
    // An absolute name replaces the folder altogether but still gets the default extension.
    EXPECT_EQ(os_file_dialog_path(r, "/tmp/x"), "/tmp/x.txt");
    // The second byte of 表 is a backslash: the name is still the whole of it.
    EXPECT_EQ(os_file_dialog_path(r, "\x95\x5C"), "C:\\games\\\x95\x5C.txt");
}

}  // namespace
