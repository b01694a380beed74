#include "core/diag/boot_dialog.h"

#include <array>
#include <string_view>

#include "core/diag/main_window.h"
#include "platform/sjis.h"

namespace {

// The dialog templates a start-up box can show. The platform layer draws no modeless notices, so the
// box is the record of what is shown; resource names compare without regard to ASCII case.
constexpr std::array<const char*, 1> boot_templates = {"NAMECACHE"};

struct boot_dialog_state {
    const char* shown = nullptr;  // an entry of boot_templates
    os_window owner = 0;
};

boot_dialog_state boot_dialog;

}  // namespace

int boot_dialog_show(os_window owner, const char* template_name) {
    if (boot_dialog.shown) boot_dialog_close();
    std::string_view wanted = template_name ? template_name : "";
    for (const char* t : boot_templates) {
        if (sjis_iequal(t, wanted)) {
            boot_dialog = {t, owner};
            pump_messages();
            return 0;
        }
    }
    return -1;
}

int boot_dialog_close() {
    if (!boot_dialog.shown) return 1;
    boot_dialog = {};
    pump_messages();
    return 0;
}

const char* boot_dialog_template() { return boot_dialog.shown; }
