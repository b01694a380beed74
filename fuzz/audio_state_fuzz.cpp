// The audio part of a save header restored from arbitrary bytes (the input laid over offsets 556 and
// on of a header of exactly the part's size), over a data set holding a.wav, b.ogg and loop.ogg and a
// stand-in for the streams. Nothing may be read outside the header, every slot name must be a bare
// name that fits its save field, every stream must play a slot's names, and storing what was
// restored and restoring that again must give the same slots.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/vfs.h"
#include "media/sound/audio_slots.h"
#include "media/sound/audio_state.h"
#include "platform/headless/headless_control.h"
#include "tests/media/sound/stream_double.h"

namespace {

constexpr std::size_t region_start = 556;
std::string folder;

bool bare_fitting(const std::string& name, std::size_t field) {
    return name.size() < field && name.find('\\') == std::string::npos && name.find('/') == std::string::npos;
}

void check_slots() {
    const audio_slot_state_record& a = audio_slot_state;
    if (!bare_fitting(a.music.name, 256) || !bare_fitting(a.music.second_name, 256)) __builtin_trap();
    for (const sound_slot_record& s : a.sound)
        if (!bare_fitting(s.name, 128) || !bare_fitting(s.second_name, 128)) __builtin_trap();
    for (const auto& [id, s] : stream_double::streams) {
        bool found = a.music.id == id && s.file == a.music.name && s.loop_file == a.music.second_name;
        for (const sound_slot_record& slot : a.sound)
            found = found || (slot.id == id && s.file == slot.name && s.loop_file == slot.second_name);
        if (!found) __builtin_trap();
    }
}

struct slot_view {
    std::string names[10];
    int32_t loops[5], volumes[5];
    bool operator==(const slot_view&) const = default;
};

slot_view view() {
    const audio_slot_state_record& a = audio_slot_state;
    slot_view v{};
    v.names[0] = a.music.name;
    v.names[1] = a.music.second_name;
    v.loops[0] = a.music.loop;
    v.volumes[0] = a.music.current_volume;
    for (int k = 0; k < sound_slot_count; ++k) {
        v.names[2 + 2 * k] = a.sound[std::size_t(k)].name;
        v.names[3 + 2 * k] = a.sound[std::size_t(k)].second_name;
        v.loops[1 + k] = a.sound[std::size_t(k)].loop;
        v.volumes[1 + k] = a.sound[std::size_t(k)].current_volume;
    }
    return v;
}

void fresh() {
    audio_slot_state_clear();
    stream_double::clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_install();
    headless_intercept_exit();
    std::string pattern = "/tmp/brivel_audio_state_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    for (const char* name : {"a.wav", "b.ogg", "loop.ogg"}) std::ofstream(folder + "/" + name) << "RIFF";
    vfs_set_base_folder(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> header(audio_state_header_size, 0);
    std::copy(data, data + std::min(size, header.size() - region_start), header.begin() + region_start);
    // A copy of exactly the header's size, so that a read past its end is caught.
    std::vector<uint8_t> exact(header);
    fresh();
    if (!audio_state_restore(exact)) __builtin_trap();
    check_slots();

    // Only endlessly looping, playing sound slots are stored, so compare after marking them so.
    for (sound_slot_record& s : audio_slot_state.sound)
        if (s.id == 0 || s.loop != 1) s = {};
    slot_view first = view();
    std::vector<uint8_t> again(audio_state_header_size, 0);
    if (!audio_state_store(again)) __builtin_trap();
    fresh();
    if (!audio_state_restore(again)) __builtin_trap();
    check_slots();
    for (sound_slot_record& s : audio_slot_state.sound)
        if (s.id == 0 || s.loop != 1) s = {};
    if (view() != first) __builtin_trap();
    return 0;
}
