// The audio tests: a clean script machine with a main thread, the sound subsystem installed over the
// stream stand-in, and a game folder holding the sound files a.wav, b.wav, intro.wav, loop.ogg and
// v1.ogg (their bytes never read).
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/config/registry.h"
#include "core/config/user_settings.h"
#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/files/vfs.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/stop_code.h"
#include "core/builtins/system_builtins.h"
#include "graphics/text/control_escape.h"
#include "media/sound/audio_slots.h"
#include "media/sound/sound_stream.h"
#include "media/sound/sound_install.h"
#include "platform/headless/headless_control.h"
#include "tests/core/script_machine_reset.h"
#include "tests/media/sound/stream_double.h"
#include "tests/support/temp_folder.h"

using audio_arg = std::variant<int32_t, std::string>;

// A built-in's result: its int or its text; none while it waits.
struct audio_result {
    int32_t number = 0;
    std::string text;
    bool operator==(int32_t v) const { return number == v && text.empty(); }
    bool operator==(const audio_result&) const = default;
    friend void PrintTo(const audio_result& r, std::ostream* os) { *os << r.number << " \"" << r.text << "\""; }
};

class audio_test : public testing::Test {
protected:
    void SetUp() override {
        script_machine_clear();
        script_machine_start()->frames[0].ip = 1000;  // a call position to step back to
        stream_double::clear();
        audio_slot_state_clear();
        registry_clear();
        env_clear();
        vfs_clear();
        for (const char* name : {"a.wav", "b.wav", "intro.wav", "loop.ogg", "v1.ogg"}) game.write(name, "RIFF");
        vfs_set_base_folder(game.path());
        sound_install();
        user_settings_load();  // the defaults of a fresh registry
    }
    void TearDown() override {
        script_machine_clear();
        text_escape_hooks_reset();
        system_builtin_hooks_reset();
        report_error_hooks_reset();
        audio_slot_state_clear();
        registry_clear();
        vfs_clear();
        vfs_set_base_folder("");
        run_mode = 1;
    }
    // Reports go to `reports`, as a development run with ReprotNoVoice on shows them; a Retry
    // answer carries on.
    void collect_reports() {
        run_mode = 0;
        set_reprot_no_voice(1);
        report_error_hooks.log_line = [](const char* text) { reports().emplace_back(text); };
        for (int k = 0; k < 40; ++k) headless_push_answers({os_box_answer::retry});
    }
    // A sound file of the data set "data" whose key is folder_key + file: folders "[...]" lend their
    // text to the key, so the key may be longer than a file name on disk.
    void keyed_sound_file(std::string_view folder_key, std::string_view file) {
        std::string path = "data\\";
        for (std::size_t at = 0; at < folder_key.size(); at += 200)
            path += "[" + std::string(folder_key.substr(at, 200)) + "]\\";
        game.write(path + std::string(file), "RIFF");
        add_source_set("data", true);
    }
    static std::vector<std::string>& reports() {
        static std::vector<std::string> list;
        return list;
    }
    // One call through the dispatcher: its result, or none while it waits (its arguments are then
    // taken off again, as the script's next call pushes them anew).
    std::optional<audio_result> call(std::string_view name, std::vector<audio_arg> args = {}) {
        uint32_t sp = current_frame->sp;
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (const int32_t* v = std::get_if<int32_t>(&*it))
                vm_push_int(*v);
            else
                vm_push_string(std::get<std::string>(*it).c_str());
        }
        set_stop_code(stop_run);
        builtin_invoke(crc32_str(("$" + std::string(name) + "@BRIVEL_INTER").c_str()), int32_t(args.size()), false);
        current_frame->ip = 1000;
        if (get_stop_code() == stop_rerun) {
            set_stop_code(stop_run);
            while (current_frame->sp > sp) vm_pop();
            return std::nullopt;
        }
        EXPECT_EQ(current_frame->sp, sp + 1) << name;
        audio_result r;
        const value_slot& top = *vm_top();
        if (slot_type(top) == type_string)
            r.text = string_text(slot_handle(top));
        else
            r.number = slot_int(top);
        vm_pop();
        return r;
    }
    // The stream a slot holds, or null.
    static double_stream* stream(int32_t id) { return stream_double::find(id); }
    static std::vector<std::string> take_calls() { return std::exchange(stream_double::calls, {}); }

    temp_folder game;
};
