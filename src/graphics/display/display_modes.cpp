// Display modes: the aspect classes, the full-screen size pick and the switch's attempts.
#include "graphics/display/display_modes.h"

#include <array>

namespace {

// Picks the full-screen size and lists the mode requests for the switch, working only on the lists
// and numbers passed in. An aspect preference becomes an ordered list of classes;
// pick_display_mode searches the modes once per class and then by a fallback rule, and its size
// goes into display_switch_attempts, whose requests match_display_mode can test against a list.
// Nothing is stored between calls.
constexpr std::array<int32_t, 1> classes_square{0};
constexpr std::array<int32_t, 3> classes_wide{1, 2, 0};
constexpr std::array<int32_t, 3> classes_widest{2, 1, 0};

enum class keep_rule { smallest, largest };

// The kept mode among those passing the filter: with smallest a mode replaces the kept one when neither
// side is larger, with largest when neither side is smaller.
template <typename Filter>
std::optional<os_display_mode> search(std::span<const os_display_mode> modes, keep_rule rule, Filter accept) {
    std::optional<os_display_mode> kept;
    for (const os_display_mode& m : modes) {
        // Modes below 15 bits are dropped before the caller's filter is asked.
        if (m.bits < 15 || !accept(m)) continue;
        // Both sides have to agree: with smallest, a kept 1280 x 720 is not replaced by 1024 x
        // 768, because 768 is larger than 720. The list's order therefore matters, and among modes
        // of equal size the last one listed is kept.
        bool replaces = !kept || (rule == keep_rule::smallest ? m.width <= kept->width && m.height <= kept->height
                                                              : m.width >= kept->width && m.height >= kept->height);
        if (replaces) kept = m;
    }
    return kept;
}

}  // namespace

int32_t aspect_class(int32_t width, int32_t height) {
    if (height < 1) return 2;
    // The product is taken in 64 bits so that a large width cannot overflow. The division drops
    // the fraction: 1366 x 768 gives 177, class 2, and 1280 x 1024 gives 125, class 0.
    int64_t ratio = int64_t(width) * 100 / height;
    if (ratio <= 135) return 0;
    if (ratio < 175) return 1;
    return 2;
}

std::span<const int32_t> aspect_preference_classes(int32_t aspect_pref) {
    if (aspect_pref == 1) return classes_wide;
    if (aspect_pref == 2) return classes_widest;
    return classes_square;
}

display_mode_pick pick_display_mode(std::span<const os_display_mode> modes, int32_t lw, int32_t lh, int32_t aspect_pref,
                                    int32_t fallback_class) {
    for (int32_t cls : aspect_preference_classes(aspect_pref)) {
        auto m = search(modes, keep_rule::smallest, [&](const os_display_mode& d) {
            return aspect_class(d.width, d.height) == cls && d.width >= lw && d.height >= lh;
        });
        if (m) return {true, m->width, m->height};
    }
    std::optional<os_display_mode> fallback;
    auto at_least = [](int32_t w, int32_t h) {
        return [=](const os_display_mode& d) { return d.width >= w && d.height >= h; };
    };
    if (fallback_class == 1)
        fallback = search(modes, keep_rule::smallest, at_least(1024, 576));
    else if (fallback_class == 2)
        fallback = search(modes, keep_rule::smallest, at_least(800, 450));
    else if (fallback_class == 0)
        fallback = search(modes, keep_rule::largest, at_least(1024, 576));
    if (fallback) return {false, fallback->width, fallback->height};
    // An empty list ends here too, so the caller gets a size in every case and learns from found
    // whether the preference was met.
    return {false, lw, lh};
}

std::optional<os_display_mode> match_display_mode(std::span<const os_display_mode> modes,
                                                  const display_mode_request& r) {
    for (const os_display_mode& m : modes) {
        if ((r.fields & dm_pelswidth) && m.width != r.width) continue;
        if ((r.fields & dm_pelsheight) && m.height != r.height) continue;
        if ((r.fields & dm_bitsperpel) && m.bits != r.bits) continue;
        if ((r.fields & dm_displayfrequency) && m.refresh != r.refresh) continue;
        return m;
    }
    return std::nullopt;
}

std::vector<display_mode_request> display_switch_attempts(int32_t pick_w, int32_t pick_h, int32_t fs_w, int32_t fs_h,
                                                          int32_t fs_bits, int32_t fs_refresh) {
    constexpr uint32_t size_and_depth = dm_bitsperpel | dm_pelswidth | dm_pelsheight;
    std::vector<display_mode_request> attempts;
    // A refresh rate lets fs_bits through unchecked, whatever its value; only without one must the
    // depth be 16, 24 or 32.
    if (fs_refresh != 0)
        attempts.push_back({pick_w, pick_h, fs_bits, fs_refresh, size_and_depth | dm_displayfrequency});
    else if (fs_bits == 16 || fs_bits == 24 || fs_bits == 32)
        attempts.push_back({pick_w, pick_h, fs_bits, 0, size_and_depth});
    for (int32_t bits : {32, 24, 16}) attempts.push_back({fs_w, fs_h, bits, 0, size_and_depth});
    attempts.push_back({fs_w, fs_h, 0, 0, dm_pelswidth | dm_pelsheight});
    return attempts;
}
