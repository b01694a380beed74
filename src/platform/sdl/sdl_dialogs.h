// The sdl backend's dialog host (os_backend's dialog_loop and file_dialog): drawn with the ImGui
// layer. Main thread only.
#pragma once
#include <optional>
#include <string>

#include "platform/os_dialogs.h"

void sdl_dialog_loop(os_dialog& dialog);
std::optional<std::string> sdl_file_dialog(const os_file_dialog_request& request, bool* failed);
