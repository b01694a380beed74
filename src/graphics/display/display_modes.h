// Display modes: choosing the full-screen size from the display's list, and the attempts the
// full-screen switch makes. Pure functions over a list of modes, so the rules can be checked on any
// display.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/os_present.h"

// The aspect class of a size: 0 when width * 100 / height <= 135 (4:3 and narrower), 1 for 136 .. 174
// (16:10, 15:9), 2 from 175 on (16:9 is 177). A height below 1 counts as class 2.
int32_t aspect_class(int32_t width, int32_t height);

// The classes tried for an aspect preference (0, 1 or 2; others count as 0), in order.
std::span<const int32_t> aspect_preference_classes(int32_t aspect_pref);

struct display_mode_pick {
    bool found;  // a mode was found for the preference itself (not only by the fallback)
    int32_t width, height;
};

// The full-screen size for a logical screen of lw x lh: for each class of the preference in turn, the
// smallest mode of at least 15 bits, of that class, at least lw x lh (a mode replaces the kept one when
// neither its width nor its height is larger); the first class with a mode decides. Without one, by
// fallback_class: 1 the smallest mode of at least 1024 x 576, 2 the smallest of at least 800 x 450, 0
// the largest of at least 1024 x 576 (a mode replaces the kept one when neither side is smaller);
// without that either, lw x lh itself.
display_mode_pick pick_display_mode(std::span<const os_display_mode> modes, int32_t lw, int32_t lh, int32_t aspect_pref,
                                    int32_t fallback_class);

// A request for a mode by some of its fields, as the display settings take them.
enum : uint32_t {
    dm_bitsperpel = 0x00040000,
    dm_pelswidth = 0x00080000,
    dm_pelsheight = 0x00100000,
    dm_displayfrequency = 0x00400000,
};
struct display_mode_request {
    int32_t width, height, bits, refresh;
    uint32_t fields;
    bool operator==(const display_mode_request&) const = default;
};

// The first listed mode that has every field the request names.
std::optional<os_display_mode> match_display_mode(std::span<const os_display_mode> modes,
                                                  const display_mode_request& request);

// The attempts of the full-screen switch in order: the configured mode (pick size at fs_bits and
// fs_refresh when a refresh rate is set, else at fs_bits when that is 16, 24 or 32, else none), then
// fs_w x fs_h at 32, 24 and 16 bits, then fs_w x fs_h by size alone.
std::vector<display_mode_request> display_switch_attempts(int32_t pick_w, int32_t pick_h, int32_t fs_w, int32_t fs_h,
                                                          int32_t fs_bits, int32_t fs_refresh);
