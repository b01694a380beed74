// The HDD cache's refresh of one set: when a copy is made, kept, replaced or thrown away, and the
// boxes that say so.
#include "shell/folders/hdd_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "shell/folders/save_folders.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint64_t second = 10000000;  // file-time units
constexpr uint64_t base_time = 130000000000000000ull;

// The ages compare the copy's file time with that of the original, which is base_time; none means
// that no copy exists.
enum class copy_state { none, same_age, older_within_slack, older, newer };

struct refresh_case {
    const char* why;
    bool original;
    copy_state copy;
    bool discard;
    const char* box;                   // the box shown, or null
    std::optional<std::string> after;  // the copy's bytes afterwards, none when there is none
};

// The original holds "NEW" and the copy "OLD", so the bytes left in the cache tell whether the
// refresh copied or kept. Each row gets its own pair of folders.
TEST(hdd_cache, refresh_copies_what_is_new_or_newer_and_drops_what_has_no_original) {
    const refresh_case cases[] = {
        {"a first copy", true, copy_state::none, false, "[data]が新規に作成されました。キャッシュします", "NEW"},
        {"an up-to-date copy stays", true, copy_state::same_age, false, nullptr, "OLD"},
        {"250 microseconds are the same age", true, copy_state::older_within_slack, false, nullptr, "OLD"},
        {"an older copy is replaced", true, copy_state::older, false, "[data]が更新されました。キャッシュします",
         "NEW"},
        {"a newer copy stays", true, copy_state::newer, false, nullptr, "OLD"},
        {"a discarded copy is made again", true, copy_state::same_age, true,
         "[data]が新規に作成されました。キャッシュします", "NEW"},
        {"no original and no copy: nothing", false, copy_state::none, false, nullptr, std::nullopt},
        {"a copy without its original goes", false, copy_state::same_age, false,
         "[data]のオリジナルファイルが開けません。キャッシュを消去します", std::nullopt},
    };
    for (const refresh_case& c : cases) {
        SCOPED_TRACE(c.why);
        temp_folder game, cache;
        scoped_current_folder here(game.path());
        save_folders_reset(cache.path());
        // Boxes pile up over the whole process, so they are cleared to make the count below belong
        // to this row alone.
        headless_clear_boxes();
        if (c.original) {
            game.write("data.arc", "NEW");
            // The time is set by hand because a freshly written file carries the current time,
            // which would make the ages depend on how fast the test runs.
            os_set_file_time(game.file("data.arc"), base_time);
        }
        if (c.copy != copy_state::none) {
            cache.write("data.arc", "OLD");
            uint64_t t = base_time;
            // 2500 units of 100 nanoseconds are 250 microseconds, which still counts as the same
            // age; a whole second does not.
            if (c.copy == copy_state::older_within_slack) t -= 2500;
            if (c.copy == copy_state::older) t -= second;
            if (c.copy == copy_state::newer) t += second;
            os_set_file_time(cache.file("data.arc"), t);
        }
        hdd_cache_discard = c.discard ? 1 : 0;
        hdd_cache_refresh("data");
        // The flag is global, so it is put back before the checks, where a failed ASSERT would
        // leave the test early.
        hdd_cache_discard = 0;
        save_folders_reset();

        if (c.box) {
            // This must stop the test on failure, because the next line reads element 0.
            ASSERT_EQ(headless_boxes().size(), 1u);
            EXPECT_EQ(headless_boxes()[0].text, c.box);
        } else {
            EXPECT_TRUE(headless_boxes().empty());
        }
        if (c.after) {
            ASSERT_TRUE(os_is_file(cache.file("data.arc")));
            std::vector<uint8_t> bytes = cache.read("data.arc");
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.after);
        } else {
            EXPECT_FALSE(os_is_file(cache.file("data.arc")));
        }
        // An empty optional compares unequal to "NEW", so rows that end without a copy skip this
        // block.
        if (c.after == "NEW") {
            // The refresh decides by comparing times, so a copy with its original's time is found
            // up to date on the next run.
            EXPECT_EQ(os_file_time(cache.file("data.arc")), base_time) << "a copy keeps its original's time";
            EXPECT_EQ(os_list_folder(cache.path()).size(), 1u) << "no temporary left behind";
        }
    }
}

TEST(hdd_cache, a_failed_copy_leaves_no_half_archive) {
    temp_folder game, cache;
    scoped_current_folder here(game.path());
    save_folders_reset(cache.path());
    game.write("data.arc", "NEW");
    // The failure is armed before the refresh so that it strikes while the copy is being put in
    // place. The folder must then be empty: neither data.arc nor a temporary file may remain.
    headless_fail_next_replace(2);
    hdd_cache_refresh("data");
    save_folders_reset();
    EXPECT_TRUE(os_list_folder(cache.path()).empty());
}

TEST(hdd_cache, nothing_happens_without_a_fast_read_folder) {
    temp_folder game;
    scoped_current_folder here(game.path());
    // Called without a folder, the reset leaves no fast-read folder chosen, and the refresh has to
    // return without showing a box.
    save_folders_reset();
    hdd_cache_refresh("data");
    EXPECT_TRUE(headless_boxes().empty());
}

}  // namespace
