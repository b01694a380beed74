// Storing and restoring the audio part of a save file's header.
#include "media/sound/audio_state.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "media/sound/audio_slots.h"
#include "media/sound/sound_stream.h"

namespace {

// Copies the music and sound slots between audio_slot_state and fixed byte positions in a save
// header. Storing writes names, volumes and the music's loop value; restoring does not fill the
// slots directly but starts them through music_slot_play and sound_slot_play, so names are
// resolved again and the usual start rules apply. Both directions check the header size once at
// the top, and the store's helpers rely on that check.
constexpr std::size_t music_name_at = 556;
constexpr std::size_t music_field_size = 256;
constexpr std::size_t sound_name_at = 1068;
constexpr std::size_t sound_field_size = 128;
constexpr std::size_t music_volume_at = 2092;
constexpr std::size_t music_loop_at = 2100;
constexpr std::size_t voice_volume_at = 2124;
constexpr std::size_t sound_volume_at = 2228;

// The first name field of sound slot k; its second name follows it.
constexpr std::size_t sound_field(int k) { return sound_name_at + std::size_t(k) * 2 * sound_field_size; }
// The name fields must end exactly where the volumes begin: 1068 + 4 x 256 = 2092.
static_assert(sound_field(sound_slot_count) == music_volume_at);
static_assert(sound_volume_at + 4 * sound_slot_count == audio_state_header_size);

// Strictly less, to leave room for the NUL: 255 bytes fit a music field, 127 a sound field.
bool fits(const std::string& name, std::size_t field) { return name.size() < field; }

void put_text(std::span<uint8_t> header, std::size_t at, std::size_t field, const std::string& text) {
    // Zeroing the whole field removes an older, longer name and supplies the NUL. The text must
    // have passed fits, as nothing here limits the copy.
    std::memset(header.data() + at, 0, field);
    std::memcpy(header.data() + at, text.data(), text.size());
}

void put_i32(std::span<uint8_t> header, std::size_t at, int32_t v) { store_u32le(header.data() + at, uint32_t(v)); }

// A saved name: the bytes before the field's NUL; a field without one reads as empty.
std::string get_text(std::span<const uint8_t> header, std::size_t at, std::size_t field) {
    byte_reader r(header, at);
    std::string_view text = r.text_field(field);
    if (!r.ok() || text.size() == field) return {};
    return std::string(text);
}

int32_t get_i32(std::span<const uint8_t> header, std::size_t at) {
    byte_reader r(header, at);
    return r.i32();
}

// Endless means nonzero with bit 30 clear: 1 qualifies, while 0, 0x40000003 and -1 do not.
bool loops_endlessly(int32_t loop) { return loop != 0 && (uint32_t(loop) & 0x40000000u) == 0; }

}  // namespace

bool audio_state_store(std::span<uint8_t> header) {
    if (header.size() < audio_state_header_size) return false;
    const audio_slot_state_record& a = audio_slot_state;

    const music_slot_record& m = a.music;
    // The stream's status is not asked, so music that was recorded during a fast skip is saved
    // too. One name that does not fit drops both.
    bool music_kept = !m.name.empty() && fits(m.name, music_field_size) && fits(m.second_name, music_field_size);
    put_text(header, music_name_at, music_field_size, music_kept ? m.name : std::string());
    put_text(header, music_name_at + music_field_size, music_field_size, music_kept ? m.second_name : std::string());

    for (int k = 0; k < sound_slot_count; ++k) {
        const sound_slot_record& s = a.sound[std::size_t(k)];
        // A sound that has ended or plays a limited number of times is not saved, so a load does
        // not repeat it.
        bool kept = loops_endlessly(s.loop) && sound_stream_status(s.id) != 0 && fits(s.name, sound_field_size) &&
                    fits(s.second_name, sound_field_size);
        put_text(header, sound_field(k), sound_field_size, kept ? s.name : std::string());
        put_text(header, sound_field(k) + sound_field_size, sound_field_size, kept ? s.second_name : std::string());
    }

    put_i32(header, music_volume_at, m.current_volume);
    put_i32(header, music_loop_at, m.loop);
    put_i32(header, voice_volume_at, a.voice.current_volume);
    for (int k = 0; k < sound_slot_count; ++k)
        put_i32(header, sound_volume_at + 4 * std::size_t(k), a.sound[std::size_t(k)].current_volume);
    return true;
}

bool audio_state_restore(std::span<const uint8_t> header) {
    if (header.size() < audio_state_header_size) return false;
    audio_slot_state_record& a = audio_slot_state;

    // Set before the call because the start takes its volume from next_volume. An empty saved name
    // makes music_slot_play stop the music, which puts it back to 1000.
    a.music.next_volume = get_i32(header, music_volume_at);
    music_slot_play(get_text(header, music_name_at, music_field_size),
                    get_text(header, music_name_at + music_field_size, music_field_size), get_i32(header, music_loop_at));

    for (int k = 0; k < sound_slot_count; ++k) {
        std::string name = get_text(header, sound_field(k), sound_field_size);
        // A slot without a saved name is left as it is, not stopped.
        if (name.empty()) continue;
        sound_slot_record& s = a.sound[std::size_t(k)];
        s.next_volume = get_i32(header, sound_volume_at + 4 * std::size_t(k));
        // As the sound built-ins do: a slot kept through the reset would otherwise go on playing
        // beside its new stream, out of every script's reach.
        sound_stream_stop(s.id);
        s.id = 0;
        // The header holds no loop value for sounds; only endless ones were stored, so 1 stands
        // for them all.
        sound_slot_play(k, name, get_text(header, sound_field(k) + sound_field_size, sound_field_size), 1);
    }
    return true;
}
