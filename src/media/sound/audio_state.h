// The audio part of a save file's header: the music and the endlessly looping sound slots that a
// load brings back.
//
//     offset  size  field (integers little-endian i32; names NUL-terminated, NUL-padded)
//     556     256   music name (empty: no music)
//     812     256   music second name
//     1068    128   sound slot 1 name        1196  128  its second name
//     1324    128   sound slot 2 name        1452  128  its second name
//     1580    128   sound slot 3 name        1708  128  its second name
//     1836    128   sound slot 4 name        1964  128  its second name
//     2092    4     music current volume
//     2100    4     music loop value
//     2124    4     voice current volume (written, never read back)
//     2228    4     sound slot 1 ... 4 current volumes, one after the other
//
// The store writes these fields only; every other byte of the header is the save code's. A name with
// its NUL must fit its field: a slot whose names do not fit is left out of the save (a cut name would
// name another file). The restore reads each field within itself: a name field without a NUL is
// damaged and reads as empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// The header bytes the audio fields reach: a shorter header is neither written nor read.
constexpr std::size_t audio_state_header_size = 2244;

// Writes the audio fields into the header; false (nothing written) when it is too short.
bool audio_state_store(std::span<uint8_t> header);
// Starts the saved music and sound slots again, after the load's reset; false (nothing done) when
// the header is too short.
bool audio_state_restore(std::span<const uint8_t> header);
