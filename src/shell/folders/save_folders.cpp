/*
 * Picks the folder for saves and, in a development run, the fast-read folder.
 * save_base_folder_setup starts with the fast-read file's first line or else the current folder,
 * lets the documents folder replace it, and falls back to the user's data folder if the choice
 * can't be written. The result goes to set_save_base_folder, while the fast-read folder stays in
 * fast_read, from where fast_read_folder() hands it to the HDD cache.
 */
#include "shell/folders/save_folders.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "platform/os_files.h"
#include "platform/os_system.h"
#include "platform/sjis.h"
#include "shell/window/window_settings.h"
#include "shell/folders/fast_read_file.h"

namespace {

// More than any folder name and editor command need; the rest of a larger file is never read.
constexpr std::size_t max_fast_read_bytes = 1 << 20;

std::string fast_read;

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gets no separator, which would turn the name into a path from the root.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + std::string(name);
}

std::string install_subfolder(std::string_view base) {
    // With both names refused, "c:\docs" gives "c:\docs\BrivelGames\BrivelGames".
    return joined(joined(base, plain_folder_name(env_instfol(), "BrivelGames")),
                  plain_folder_name(env_instto(), "BrivelGames"));
}

}  // namespace

std::optional<std::vector<std::string>> fast_read_file_read() {
    os_file f = os_file_open("fastread.inf", "rb");
    if (!f) f = os_file_open("fastread.txt", "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes(max_fast_read_bytes);
    // The buffer is cut to the bytes read, so its zero filling doesn't reach the parser.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
    return fast_read_lines(bytes);
}

const std::string& fast_read_folder() { return fast_read; }

void save_folders_reset(std::string_view fast_read_folder) { fast_read = std::string(fast_read_folder); }

std::string plain_folder_name(std::string_view text, std::string_view default_name) {
    bool plain = !text.empty() && text != "." && text != "..";
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (is_sjis_lead_byte(c) && i + 1 < text.size()) {
            ++i;  // a trail byte may be 0x5C without being a separator
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') plain = false;
    }
    return std::string(plain ? text : default_name);
}

void save_base_folder_setup() {
    std::string base;
    // Emptied first, so a repeated setup doesn't keep an earlier folder.
    fast_read.clear();
    std::string here = os_current_folder();
    if (run_mode != 1) {
        std::optional<std::vector<std::string>> lines = fast_read_file_read();
        if (lines && !lines->empty()) {
            const std::string& named = lines->front();
            make_dirs(joined(named, "savedata"));
            base = named;
            // A copy on a fixed disk is worth having only for a game that runs from a removable or
            // read-only medium, and only on another volume than the game's.
            if (os_medium_removable(here) && !os_same_volume(named, here)) {
                // If the test fails, the named folder still holds the saves, but the base folder
                // of vfs is not touched here.
                fast_read = named;
                vfs_set_base_folder(fast_read);
            }
        }
    }
    if (base.empty()) {
        base = here;
        vfs_set_base_folder(here);
    }
    if (env_savetomydoc() == 1) {
        base = install_subfolder(os_documents_folder());
        make_dirs(base);
    }
    // Tested after the documents folder is chosen, so that one too can be replaced.
    if (!os_folder_writable(base)) {
        std::string user = install_subfolder(joined(os_user_data_folder(), "brivel"));
        make_dirs(user);
        std::fprintf(stderr, "brivel: %s cannot be written; saves, read marks and logs go to %s\n",
                     sjis_to_utf8(base).c_str(), sjis_to_utf8(user).c_str());
        base = user;
    }
    set_save_base_folder(base);
}

void fast_read_editor_read() {
    if (run_mode == 1) return;
    std::optional<std::vector<std::string>> lines = fast_read_file_read();
    // The size test comes before index 2, and an editor command already set wins over the file's.
    if (lines && lines->size() >= 3 && editor_command.empty()) editor_command = (*lines)[2];
}

int client_height_for_mode() {
    int h = env_client_height();
    // Multiplied before dividing: 600 gives 450.
    return reg_value_int(reg_value::WideMode) != 0 ? h * 3 / 4 : h;
}
