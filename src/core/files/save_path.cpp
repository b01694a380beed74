#include "core/files/save_path.h"

#include "platform/sjis.h"

namespace {

constexpr std::size_t max_base_folder = 511;

std::string base_folder;

}  // namespace

void set_save_base_folder(std::string_view folder) { base_folder = std::string(sjis_cut(folder, max_base_folder)); }
const std::string& save_base_folder() { return base_folder; }

std::string save_path(std::string_view relative) {
    if (base_folder.empty()) return std::string(relative);
    return base_folder + "\\" + std::string(relative);
}
