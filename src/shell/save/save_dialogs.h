// The save file dialogs: the common open and save dialogs for save files by name, and LOADSAVE, the
// tabbed list of the numbered slots, the last-save file and the quick saves with their titles,
// dates and a preview of the thumbnail.
//
// LOADSAVE pages: "Page 1" ... "Page 10" show the codes base ... base + 9 for the bases 101, 201 ...
// 1001, labelled 1 ... 100; "Auto / Quick" (base 1101, load mode only) shows the last-save file, an
// empty row that names no slot, and the quick saves 10003 ... 10010, newest first. The page on show
// is kept in LOADSAVEDLG_NumBase.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/vm/builtin.h"

// The folder the next by-name dialog opens in (empty until the first one).
std::string& save_name_folder();
// The suggested name of a save-as: the title cut at its first "㊥", made one file name, then
// "（YY年MM月DD日 hh時mm分）.sav" of now; at most 259 bytes, the title cut at a character boundary.
std::string save_name_default(std::string_view title);
// The eleven characters a file name must not hold made full-width.
std::string save_name_sanitize(std::string_view name);
// The by-name dialog (save or load form): the path chosen, none otherwise (after the box of a
// dialog error or a name too long). The folder of a chosen file is where the next one opens.
std::optional<std::string> save_name_dialog(bool save, std::string_view title);

// Request 2: -1 when a good save file was chosen and its load is now pending, else 0 (nothing shown
// for a file that is not a save file).
int load_by_name();
// Request 4: -1 when the last snapshot was written to the file chosen, else 0.
int save_as();

// LOADSAVE's first page: the stored base when it names a page of the mode, else page 1.
int32_t loadsave_first_base(int32_t stored, bool load_mode);
// The slot code of a row of the page at base; -1 for a row that names no slot.
int32_t loadsave_row_code(int32_t base, int32_t row);
// The rows of the page at base: "No", "章題", "コメント", "日時" and "NEW" joined by "\t".
std::vector<std::string> loadsave_page_rows(int32_t base, int32_t new_code);
// The dialog: the slot code chosen, -1 when cancelled.
int32_t loadsave_dialog(bool load_mode, int32_t new_code);

std::span<const builtin_entry> save_dialog_builtins();

// The by-name folder forgotten (tests).
void save_dialogs_state_clear();
