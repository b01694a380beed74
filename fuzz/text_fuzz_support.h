// What the message-text targets share: the headless machine with a main thread, a settings file of
// the input's choosing in a temporary folder of the target's own, and a box font (single-byte
// characters one unit wide, double-byte ones two, at scale 1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/settings.h"
#include "core/files/vfs.h"
#include "core/vm/events.h"
#include "core/vm/thread.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/kinsoku.h"
#include "graphics/text/text_services.h"
#include "platform/headless/headless_control.h"

namespace text_fuzz {

inline std::string work_folder;
inline int32_t box_unit = 10;

// Makes the folder and installs the backend; from LLVMFuzzerInitialize.
inline void start(const char* name) {
    headless_install();
    headless_intercept_exit();
    std::string pattern = std::string("/tmp/brivel_") + name + "_XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    work_folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_folder, ec);
    });
    text_services.glyph_scale = [] { return 1; };
    text_services.glyph_extent = [](uint32_t code) { return code > 0xFF ? 2 * box_unit : box_unit; };
}

// A fresh machine for one input: the settings (lines "KEY\tvalue\n"), a clean console and backlog and
// a main thread made current.
inline void begin(const std::string& settings) {
    headless_reset();
    {
        std::ofstream f(work_folder + "/brivel.env", std::ios::binary | std::ios::trunc);
        f << settings;
    }
    vfs_set_base_folder(work_folder);
    env_clear();
    kinsoku_sets_reset();
    env_load("brivel.env");
    console_clear_all();
    backlog_clear_all();
    set_current_thread(thread_alloc(0));
}

inline void end() {
    set_current_thread(nullptr);
    while (thread* t = thread_list_head()) thread_free(t);
    event_clear_all();
    vfs_clear();
}

// The console's promises after any input: every kept text within its bound, the voice log within its
// twenty entries, the face NUL-terminated in its field.
inline void check_console() {
    if (console.line_text.size() > kept_text_max || console.page_text.size() > kept_text_max) __builtin_trap();
    if (console.voice_log.count < 0 || console.voice_log.count > voice_line_log_size) __builtin_trap();
    for (const voice_line_entry& e : console.voice_log.entries)
        if (e.voice.size() > voice_name_max || e.more_voices.size() > voice_name_max) __builtin_trap();
    for (const text_style* s : {&console.style, &console.saved_style})
        if (s->face[text_face_size - 1] != '\0') __builtin_trap();
    if (const std::string* p = console_pending_text(); p && p->size() > pending_text_max) __builtin_trap();
}

}  // namespace text_fuzz
