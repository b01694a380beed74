/*
 * Keeps the copy of one archive in the fast-read folder in step with the original, judging by file
 * times. The original must open first; only then are the times compared and the archive copied if
 * needed. The folder comes from fast_read_folder(), so save_base_folder_setup has to run before,
 * and with no folder set nothing happens.
 */
#include "shell/folders/hdd_cache.h"

#include <optional>
#include <string>

#include "core/diag/message_box.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "shell/folders/save_folders.h"

namespace {

constexpr int open_retries = 20;
constexpr uint32_t retry_ms = 5;
// File-time units of 100 ns: an original newer by no more than this counts as the same.
constexpr uint64_t time_slack = 2500;

bool original_opens(const std::string& path) { return os_file_open(path, "rb") != nullptr; }

// The copy written whole or not at all.
void copy_in(const std::string& archive, const std::string& copy) {
    if (!os_copy_file(archive, copy)) return;
    if (os_file_size(copy) != os_file_size(archive)) os_remove_file(copy);
}

}  // namespace

int hdd_cache_discard = 0;

void hdd_cache_refresh(std::string_view set_name) {
    const std::string& folder = fast_read_folder();
    if (folder.empty()) return;
    std::string name(set_name);
    std::string file = name + ".arc";
    std::string copy = folder;
    if (copy.back() != '\\' && copy.back() != '/') copy += '\\';
    copy += file;
    if (hdd_cache_discard) os_remove_file(copy);

    if (!original_opens(file)) {
        if (!os_is_file(copy)) return;
        // Each try waits first, so the original gets about 100 ms (20 x 5) to open. A success
        // breaks out to the time comparison; the last failure removes the copy.
        for (int tries = 0; tries < open_retries; ++tries) {
            os_sleep_ms(retry_ms);
            if (original_opens(file)) break;
            if (tries + 1 == open_retries) {
                message_box("[%s]のオリジナルファイルが開けません。キャッシュを消去します", name.c_str());
                os_remove_file(copy);
                return;
            }
        }
    }
    std::optional<uint64_t> original_time = os_file_time(file);
    std::optional<uint64_t> copy_time = os_file_time(copy);
    if (!copy_time) {
        message_box("[%s]が新規に作成されました。キャッシュします", name.c_str());
        copy_in(file, copy);
    } else if (original_time && *original_time > *copy_time + time_slack) {
        message_box("[%s]が更新されました。キャッシュします", name.c_str());
        copy_in(file, copy);
    }
}
