// The dialogs' templates: caption, font, size and controls in dialog units, by name.
//
// Every dialog uses the font "ＭＳ Ｐゴシック" at 9 points. Ids 1 and 2 are OK and Cancel; 1000 resets a
// settings dialog; a static of id -1 is never addressed. CONFIG_ALL shows the pages SUB_SPEEDCONFIG,
// SUB_VOLUMECONFIG, SUB_SCREENOPTION and SUB_SELFONT through its tab control 1048. LOADSAVE's tab
// control 1048 shows the slot pages in one list view that its procedure lays into the tab's area; its
// static 1051 is a frame the procedure takes out.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os_dialogs.h"

// The template of that name; null for a name no template has.
const os_dialog_template* dialog_template(std::string_view name);
// Every template, pages included, in a fixed order.
std::span<const os_dialog_template* const> dialog_templates();

// The preview page's control in SELFONT and SUB_SELFONT.
constexpr int32_t font_preview_id = 1100;

// VOICE_SETUP: the checks of the 30 characters and the statics of the 15 labels, in order.
inline constexpr int32_t voice_setup_check_ids[30] = {1004, 1005, 1006, 1008, 1013, 1014, 1015, 1016, 1017, 1018,
                                                      1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028,
                                                      1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038};
inline constexpr int32_t voice_setup_label_ids[15] = {1049, 1050, 1057, 1063, 1064, 1065, 1066, 1067,
                                                      1068, 1069, 1070, 1071, 1072, 1073, 1074};
