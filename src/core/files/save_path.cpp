/*
 * Joins relative names to one shared folder string, so a path built before the folder is set lacks
 * the prefix.
 */
#include "core/files/save_path.h"

namespace {

std::string base_folder;

}  // namespace

void set_save_base_folder(std::string_view folder) { base_folder = std::string(folder); }
const std::string& save_base_folder() { return base_folder; }

std::string save_path(std::string_view relative) {
    if (base_folder.empty()) return std::string(relative);
    return base_folder + "\\" + std::string(relative);
}
