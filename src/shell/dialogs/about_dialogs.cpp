/*
 * Shows the version dialog and the user-support dialog as modal dialogs over the main window, each
 * driven by an event procedure. Init fills the controls from the settings, and commands 1 and 2 or
 * a right click end the dialog. The two forms of the version dialog share one procedure, which
 * asks at OK which option controls are present before storing them. Both dialogs keep their link
 * in control 1012, so link_setup and link_open serve both.
 */
#include "shell/dialogs/about_dialogs.h"

#include <cstdio>
#include <string>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/vm/thread.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "platform/os_process.h"
#include "platform/sjis.h"
#include "resources/dialog_templates.h"
#include "shell/window/window_settings.h"

namespace {

// These sizes count a terminating zero, which is why the texts are cut to one byte less.
constexpr std::size_t text_size = 128, option_text_size = 260, link_size = 2048;

// Gives the default from the table, not the value in force. The table is indexed by the key's
// number, so its order must match env_key.
const char* built_in_text(env_key key) { return env_specs[int(key)].text_default; }

std::string version_text() {
    char text[1024];
    // The key is read once, while init builds the text, so Ctrl must be held as the dialog opens.
    // The built-in names then replace the configured ones, and the counters are added.
    if (os_key_down(OS_VK_CONTROL)) {
        std::snprintf(text, sizeof text, "\n%s\n%s\n%s\nSPR(%d) PAGE(%d) EXTPAGE(%d) CACHE(%dM/%d%%)\nThread(%d)",
                      built_in_text(env_key::k_appname), built_in_text(env_key::k_version),
                      built_in_text(env_key::k_copyright), sprite_count(), page_count() - image_cache_count(),
                      dirty_tile_grid_count(), int(image_cache_budget() >> 20), image_cache_hit_rate(), thread_count());
    } else {
        // Three texts of at most 127 bytes and four newlines make 385 bytes, well within the
        // buffer. The temporary strings live until the call returns, so their c_str pointers hold
        // for its duration.
        std::snprintf(text, sizeof text, "\n%s\n%s\n\n%s", std::string(sjis_cut(env_appname(), text_size - 1)).c_str(),
                      std::string(sjis_cut(env_version(), text_size - 1)).c_str(),
                      std::string(sjis_cut(env_copyright(), text_size - 1)).c_str());
    }
    return text;
}

// The link control shows the link when there is one; it is drawn blue and underlined.
void link_setup(os_dialog& d, const std::string& link) { os_dialog_set_text(d, 1012, sjis_cut(link, link_size - 1)); }

// A click on the link: full screen is left first; only an http or https link opens, through the
// desktop's opener, and one that does not open fails silently.
void link_open(os_dialog& d) {
    before_dialog_hook();
    // The address is read back from the control, so the same code opens the link of whichever
    // dialog is up.
    os_open_url(os_dialog_text(d, 1012, link_size));
}

// Ties a check box to its setting. Init and OK both walk the table, so a new option needs one row
// here and a control with that id in the template.
struct option_check {
    int32_t id;
    void (*set)(int);
    int (*get)();
};
constexpr option_check option_checks[] = {
    {1004, set_reprot_no_voice, get_reprot_no_voice},
    {1005, set_reprot_no_pic, get_reprot_no_pic},
    {1006, set_auto_open_error_line, get_auto_open_error_line},
    {1013, set_log_no_voice, get_log_no_voice},
    {1014, set_log_no_pic, get_log_no_pic},
    {1008, set_fast_voice_play, fast_voice_play_enabled},
};

void about_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    switch (e) {
        case os_dialog_event::init:
            os_dialog_set_text(d, 1007, version_text());
            // A packaged run shows fast voice playback off whatever is stored.
            for (const option_check& o : option_checks) os_dialog_set_value(d, o.id, o.get() ? 1 : 0);
            os_dialog_set_text(d, 1011, reg_options.watch_list);
            os_dialog_set_text(d, 1010, editor_command);
            link_setup(d, env_url());
            break;
        case os_dialog_event::command:
            if (id == 1) {
                // Only the controls the template has are stored: the packaged dialog has none of
                // them, and its OK leaves the author's options as they are.
                for (const option_check& o : option_checks)
                    if (os_dialog_control(d, o.id)) o.set(os_dialog_value(d, o.id));
                if (os_dialog_control(d, 1011)) watch_list_set(os_dialog_text(d, 1011, option_text_size));
                if (os_dialog_control(d, 1010)) {
                    // The new command takes effect at once for editor_open_at_line, and the
                    // registry keeps it for later runs.
                    editor_command = os_dialog_text(d, 1010, option_text_size);
                    reg_value_set(reg_value::Editor, editor_command);
                }
                os_dialog_end(d, 1);
            } else if (id == 2) {
                os_dialog_end(d, 2);
            } else if (id == 1012) {
                link_open(d);
            }
            break;
        case os_dialog_event::right_click: os_dialog_end(d, 2); break;
        default: break;
    }
}

void support_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    switch (e) {
        case os_dialog_event::init: {
            link_setup(d, env_supporturl());
            // Every "▼" of the support text is a line break.
            std::string text(sjis_cut(env_supportstr(), link_size - 1)), out;
            const std::string mark = "▼";
            // The scan moves by whole characters, so the mark cannot match from the middle of a
            // two-byte character. "A▼B" becomes A, a newline and B.
            for (std::size_t i = 0; i < text.size();) {
                if (text.compare(i, mark.size(), mark) == 0) {
                    out += '\n';
                    i += mark.size();
                    continue;
                }
                std::size_t n = sjis_char_len(text, i);
                out.append(text, i, n);
                i += n;
            }
            os_dialog_set_text(d, 1060, out);
            break;
        }
        case os_dialog_event::command:
            if (id == 1 || id == 2)
                os_dialog_end(d, id);
            else if (id == 1012)
                link_open(d);
            break;
        case os_dialog_event::right_click: os_dialog_end(d, 2); break;
        default: break;
    }
}

}  // namespace

void about_dialog(bool development) {
    before_dialog_hook();
    // The closing 2 is the command an unattended dialog takes, so it ends without storing the
    // options.
    os_dialog_run(main_window(), *dialog_template(development ? "ABOUTDIALOG_DEBUG" : "ABOUTDIALOG"), about_proc,
                  nullptr, 2);
}

void user_support_dialog() {
    before_dialog_hook();
    os_dialog_run(main_window(), *dialog_template("USERSUPPORT"), support_proc, nullptr, 2);
}
