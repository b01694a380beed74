// The text-entry dialog ENTER_STRING: a prompt, an edit box, and OK as its only way out.
#include "shell/dialogs/enter_string.h"

#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "platform/sjis.h"
#include "resources/dialog_templates.h"
#include "shell/input/input_state.h"

namespace {

constexpr std::size_t text_size = 2048;

struct entry_state {
    std::string prompt, default_text, result;
};

void enter_string_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    entry_state& s = *static_cast<entry_state*>(d.user);
    if (e == os_dialog_event::init) {
        d.caption = env_titlebar();
        os_dialog_set_text(d, 1049, s.prompt);
        os_dialog_set_text(d, 1011, s.default_text);
        ime_enable();
    } else if (e == os_dialog_event::command && id == 1) {
        s.result = os_dialog_text(d, 1011, text_size);
        ime_disable();
        os_dialog_end(d, 1);
    }
    // No other command ends the dialog: Cancel and the right click are ignored.
}

}  // namespace

std::string enter_string_dialog(const std::string& prompt, const std::string& default_text) {
    entry_state s{std::string(sjis_cut(prompt, text_size - 1)), std::string(sjis_cut(default_text, text_size - 1)), {}};
    // An unattended dialog takes OK on its current text, so it ends.
    os_dialog_run(main_window(), *dialog_template("ENTER_STRING"), enter_string_proc, &s, 1);
    return s.result;
}
