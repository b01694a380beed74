#include "core/diag/boot_dialog.h"

#include <array>
#include <string_view>

#include "core/diag/main_window.h"
#include "platform/os_dialogs.h"
#include "platform/sjis.h"

namespace {

// The dialog templates a start-up box can show: a caption and one centred line, shown as the
// platform's start-up notice. Resource names compare without regard to ASCII case.
struct boot_template {
    const char* name;
    const char* caption;
    const char* text;
};
constexpr std::array<boot_template, 1> boot_templates = {{
    {"NAMECACHE", "BOOTING BRIVEL...", "フォルダ情報の読み込み中…"},
}};

struct boot_dialog_state {
    const char* shown = nullptr;  // the name of an entry of boot_templates
    os_window owner = 0;
};

boot_dialog_state boot_dialog;

}  // namespace

int boot_dialog_show(os_window owner, const char* template_name) {
    if (boot_dialog.shown) boot_dialog_close();
    std::string_view wanted = template_name ? template_name : "";
    for (const boot_template& t : boot_templates) {
        if (sjis_iequal(t.name, wanted)) {
            boot_dialog = {t.name, owner};
            os_notice_show(owner, t.caption, t.text);
            pump_messages();
            return 0;
        }
    }
    return -1;
}

int boot_dialog_close() {
    if (!boot_dialog.shown) return 1;
    boot_dialog = {};
    os_notice_close();
    pump_messages();
    return 0;
}

const char* boot_dialog_template() { return boot_dialog.shown; }
