/*
 * Answers whether a character may begin or end a line, from two sets held in one file-wide record.
 * Both queries go through loaded_sets, which fills the record from the settings when needed, and
 * then through kinsoku_member. Sets given directly count as loaded, so the settings do not replace
 * them.
 */
#include "graphics/text/kinsoku.h"

#include <cstddef>
#include <string>

#include "core/config/settings.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t kinsoku_set_max = 255;

struct kinsoku_sets {
    bool loaded = false;
    std::string cannot_start;
    std::string cannot_end;
};
kinsoku_sets sets;

const kinsoku_sets& loaded_sets() {
    if (!sets.loaded) kinsoku_sets_set(env_gyoutoukinsoku(), env_gyoumatukinsoku());
    return sets;
}

}  // namespace

bool kinsoku_member(std::string_view set, std::string_view text) {
    std::size_t n = sjis_char_len(text, 0);
    if (n == 0 || text[0] == '\0') return false;
    std::string_view ch = text.substr(0, n);
    for (std::size_t i = 0; i < set.size();) {
        std::size_t m = sjis_char_len(set, i);
        // A NUL ends the set early, so characters stored after it never match.
        if (set[i] == '\0') break;
        if (set.substr(i, m) == ch) return true;
        i += m;
    }
    return false;
}

int kinsoku_cannot_start(std::string_view text) { return kinsoku_member(loaded_sets().cannot_start, text) ? 1 : 0; }

int kinsoku_cannot_end(std::string_view text) { return kinsoku_member(loaded_sets().cannot_end, text) ? 1 : 0; }

void kinsoku_sets_set(std::string_view cannot_start, std::string_view cannot_end) {
    sets.cannot_start = sjis_cut(cannot_start, kinsoku_set_max);
    sets.cannot_end = sjis_cut(cannot_end, kinsoku_set_max);
    sets.loaded = true;
}

void kinsoku_sets_reset() { sets = {}; }
