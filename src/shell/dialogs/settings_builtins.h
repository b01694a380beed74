// The settings built-ins: the getters and setters of the user settings, the font and voice dialogs'
// texts, and the dialogs the scripts open.
#pragma once
#include <span>
#include <string>

#include "core/vm/builtin.h"

std::span<const builtin_entry> settings_builtins();

// Sets the text font face and flag, opens SELFONT and gives the face chosen: the one passed in after
// Cancel.
std::string font_select_dialog(const std::string& face, int32_t proportional);
