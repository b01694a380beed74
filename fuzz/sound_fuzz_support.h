// What the sound reader targets share: a data set in a temporary folder of their own (in /dev/shm
// where it exists), into which each input is written as one sound file, and the checks every chunk
// a reader hands out must pass.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/files/vfs.h"
#include "media/sound/sound_readers.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tools/host_files.h"

inline std::string sound_fuzz_folder;

// Makes the folder and registers its data set, which holds `name` (written empty first).
inline void sound_fuzz_setup(const char* name) {
    headless_install();
    headless_intercept_exit();
    char folder[] = "/dev/shm/brivel_sound_fuzz_XXXXXX";
    char fallback[] = "/tmp/brivel_sound_fuzz_XXXXXX";
    const char* made = mkdtemp(folder);
    if (!made) made = mkdtemp(fallback);
    if (!made) __builtin_trap();
    sound_fuzz_folder = made;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(sound_fuzz_folder, ec);
    });
    std::filesystem::create_directories(sound_fuzz_folder + "/data");
    host_write_file(sound_fuzz_folder + "/data/" + name, {});
    // The base folder, not the current folder: libFuzzer reads its corpus relative to that.
    vfs_set_base_folder(sound_fuzz_folder);
    if (add_source_set("data", false) != 0) __builtin_trap();
}

// Writes an input after its first byte as the file; the first byte, or none for an empty input.
inline std::optional<uint8_t> sound_fuzz_take(const char* name, const uint8_t* data, std::size_t size) {
    if (size == 0) return std::nullopt;
    if (!host_write_file(sound_fuzz_folder + "/data/" + name, {data + 1, size - 1})) __builtin_trap();
    return data[0];
}

// The loop value a choice byte picks: once, endless, two passes, a count of none.
inline int32_t sound_fuzz_loop_value(uint8_t choice) {
    constexpr int32_t values[4] = {0, 1, 0x40000002, 0x40000000};
    return values[choice & 3];
}

// A chunk is whole frames of the ring's format.
inline void sound_fuzz_check_chunk(const sound_stream& s, const sound_chunk& c) {
    const pcm_format& f = *s.output_format;
    if (f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16)) __builtin_trap();
    if (c.size % (uint32_t(f.channels) * f.bits / 8) != 0) __builtin_trap();
    if (c.size && !c.data) __builtin_trap();
}
