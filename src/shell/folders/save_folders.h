// The folders start-up prepares before the data sets are registered: the save base folder, under
// which save data, read marks, glyph caches and the debug log are kept, and the fast-read folder of a
// development run, where the archives are copied from a removable medium (the HDD cache).
//
// Main thread only.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Right after the settings file is read. In a development run the first usable line of the fast-read
// file names the save base folder (its "savedata" folder is made); it is also the fast-read folder,
// kept only when the game's folder lies on a removable or read-only medium and the named folder on
// another volume, and then the data sources' base folder. Without such a line the save base and the
// data sources' base are the current folder. SAVETOMYDOC 1 puts the save base in the documents folder
// under INSTFOL and INSTTO. A save base that cannot be written becomes the user's data folder +
// "brivel" + INSTFOL + INSTTO, with one line on stderr.
void save_base_folder_setup();

// The usable lines of the fast-read file of the current folder ("fastread.inf", else
// "fastread.txt"); none when neither opens.
std::optional<std::vector<std::string>> fast_read_file_read();

// Empty unless the HDD cache is in use.
const std::string& fast_read_folder();

// INSTFOL and INSTTO name one folder each: a text that is empty, "." or "..", holds a "\", "/", ":"
// or a control byte gives the default.
std::string plain_folder_name(std::string_view text, std::string_view default_name);

// Late in start-up, development runs only: the editor command of the fast-read file's third usable
// line becomes the Editor text when that is empty.
void fast_read_editor_read();

// CLIENT_HEIGHT, or three quarters of it while the stored WideMode is set.
int client_height_for_mode();

// Sets the fast-read folder as a start-up would (empty: none). Test hook.
void save_folders_reset(std::string_view fast_read_folder = {});
