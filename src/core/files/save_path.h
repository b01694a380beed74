// The save base folder and the path rule for the files kept in it: save data, system data, read
// marks, glyph caches and the debug log. Start-up names the folder once (the game's folder, or the
// folder a development run's fast-read file names); empty means the current folder.
//
// A leaf: every layer may use it.
#pragma once
#include <string>
#include <string_view>

// The folder is kept whole, however long: a cut folder would name another place.
void set_save_base_folder(std::string_view folder);
const std::string& save_base_folder();

// The path of a file kept in the save base folder: the relative path unchanged when the folder is
// empty, else the folder, a "\" and the path ("savedata\brivel_0001.sav").
std::string save_path(std::string_view relative);
