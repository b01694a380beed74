// The WAV reader: PCM and Microsoft ADPCM files as a stream's source.
//
//   offset  size  field                    (all little-endian)
//   0       4     "RIFF"                   not inspected
//   4       4     size of the rest         not inspected
//   8       4     "WAVE"                   not inspected
//   12      ...   chunks: id (4 bytes), size (u32), size bytes of content
//
//   "fmt " (16 ... 1,024 bytes)            "data"
//   0   u16 tag (1 PCM, 2 ADPCM)           the samples, a whole number of blocks are played
//   2   u16 channels (1-2)
//   4   u32 rate (> 0)                     ADPCM extra bytes (from 18):
//   8   u32 bytes per second               0   u16 samples per block (>= 2)
//   12  u16 block size (1 ... chunk)       2   u16 coefficient count n
//   14  u16 bits (PCM: 8 or 16)            4   n x (i16, i16) coefficient pairs
//   16  u16 extra size (when size >= 18)
//
// Chunks are walked from the first; any other id is skipped. After a chunk of odd size the next
// header is read where the size ends; when the four bytes there are not printable ASCII, one byte
// further (the pad byte that RIFF writers add). The walk ends at "data", which must follow a
// "fmt " chunk; a "data" size beyond the file's bytes is cut to them.
#include <algorithm>
#include <cstring>

#include "core/files/byte_reader.h"
#include "media/sound/sound_readers_internal.h"

namespace {

struct chunk_header {
    char id[4];
    uint32_t size;
};

bool read_header(data_stream& s, chunk_header& h) {
    uint8_t b[8];
    if (data_stream_read(s, b, 8) != 8) return false;
    std::memcpy(h.id, b, 4);
    h.size = load_u32le(b + 4);
    return true;
}

bool printable_id(const uint8_t* b) {
    for (int i = 0; i < 4; ++i)
        if (b[i] < 0x20 || b[i] > 0x7E) return false;
    return true;
}

// Moves to the header after a chunk of that size that ends at the current position.
void step_over_pad(data_stream& s, uint32_t size) {
    if (size % 2 == 0) return;
    uint64_t here = data_stream_tell(s);
    uint8_t b[4];
    bool printable = data_stream_read(s, b, 4) == 4 && printable_id(b);
    data_stream_seek(s, int64_t(here + (printable ? 0 : 1)), data_seek::set);
}

int32_t table_chunk(uint16_t tag) { return tag == 1 ? wav_pcm_chunk_bytes : wav_adpcm_chunk_bytes; }

// The "fmt " chunk's bytes as a format record, or none when they lie outside the bounds.
std::optional<pcm_format> parse_format(std::span<const uint8_t> bytes) {
    byte_reader r(bytes);
    pcm_format f{};
    f.tag = r.u16();
    f.channels = r.u16();
    f.rate = r.u32();
    f.bytes_per_second = r.u32();
    f.block_align = r.u16();
    f.bits = r.u16();
    if (bytes.size() >= 18) f.extra_size = r.u16();
    if (!r.ok()) return std::nullopt;
    std::size_t extra = std::min<std::size_t>(f.extra_size, r.remaining());
    std::memcpy(f.extra, bytes.data() + r.pos, extra);

    if (f.channels < 1 || f.channels > 2 || f.rate == 0) return std::nullopt;
    if (f.tag != 1 && f.tag != 2) return std::nullopt;
    if (f.block_align < 1 || f.block_align > table_chunk(f.tag)) return std::nullopt;
    if (f.tag == 1 && f.bits != 8 && f.bits != 16) return std::nullopt;
    if (f.tag == 2) {
        if (extra < 4) return std::nullopt;
        uint16_t samples_per_block = load_u16le(f.extra), coefficients = load_u16le(f.extra + 2);
        if (samples_per_block < 2 || 4 + 4 * std::size_t(coefficients) > extra) return std::nullopt;
    }
    return f;
}

}  // namespace

int sound_stream_open_wav(sound_stream* stream, const char* file, char* located_path) {
    if (!sound_name_is_wav(file)) return -1;
    std::optional<located_part> part = sound_part_find(file);
    if (!part) return 1;
    data_stream& s = part->stream;
    uint8_t riff[12];
    chunk_header h;
    if (data_stream_read(s, riff, 12) != 12 || !read_header(s, h)) return 1;

    std::optional<pcm_format> format;
    for (;;) {
        if (std::memcmp(h.id, "fmt ", 4) == 0) {
            if (h.size < 16 || h.size > uint32_t(pcm_format_chunk_max)) return 1;
            uint8_t bytes[pcm_format_chunk_max];
            if (data_stream_read(s, bytes, h.size) != h.size) return 1;
            format = parse_format({bytes, h.size});
            if (!format) return 1;
        } else if (std::memcmp(h.id, "data", 4) == 0) {
            if (!format) return 1;
            const uint64_t at = data_stream_tell(s);
            const uint64_t start = part->offset + at;
            if (start > uint64_t(INT32_MAX)) return 1;
            uint64_t size = std::min<uint64_t>(h.size, part->size - at);
            size = std::min<uint64_t>(size, uint64_t(INT32_MAX));
            size -= size % format->block_align;

            if (!stream->source_format) stream->source_format = new pcm_format;
            *stream->source_format = *format;
            std::memcpy(located_path, part->container.c_str(), part->container.size() + 1);
            stream->data_start = int32_t(start);
            stream->read_pos = 0;
            stream->data_size = int32_t(size);
            stream->passed_end = 0;
            stream->source_chunk = table_chunk(format->tag) - table_chunk(format->tag) % format->block_align;
            if (!stream->output_format) {
                // The ring is made in this format; later parts are converted to it.
                stream->output_format = new pcm_format(format->tag == 1
                                                           ? *format
                                                           : pcm16_format(format->channels, format->rate));
                stream->output_chunk = format->tag == 1 ? stream->source_chunk : 4 * stream->source_chunk;
            }
            return 0;
        } else {
            if (!data_stream_seek(s, int64_t(h.size), data_seek::current)) return 1;
        }
        step_over_pad(s, h.size);
        if (!read_header(s, h)) return 1;
    }
}

bool sound_stream_read_wav(sound_stream* stream, int n, sound_chunk* out) {
    if (stream->reader || !stream->source_format || stream->stop_time != 0) return false;
    const pcm_format format = *stream->source_format;
    if (format.tag != 1 && format.tag != 2) return false;
    const pcm_shape shape = pcm_shape_of(format);
    const std::size_t want_all = std::size_t(stream->source_chunk) * std::size_t(std::max(n, 0));
    stream_reader_state& st = stream_reader_state_of(stream);
    std::vector<uint8_t>& bytes = st.work;
    auto silence = [&] {
        bytes.assign(want_all, shape.bits == 8 ? 128 : 0);
        return std::span<const uint8_t>(bytes);
    };

    os_file container = os_file_open(stream->in_loop_part ? stream->located_loop_path : stream->located_path, "rb");
    if (!container) {
        sound_chunk_deliver(stream, silence(), shape, out);
        return true;
    }
    data_stream s = data_stream_whole(std::move(container));
    const std::size_t want = std::min<std::size_t>(want_all, std::size_t(std::max(stream->data_size - stream->read_pos, 0)));
    std::size_t got = 0;
    bytes.resize(want);
    if (data_stream_seek(s, int64_t(stream->data_start) + stream->read_pos, data_seek::set))
        got = data_stream_read(s, bytes.data(), want);
    bytes.resize(got);
    s = data_stream{};

    std::span<const uint8_t> data;
    std::vector<uint8_t> decoded;
    if (got == 0) {
        data = silence();
    } else if (format.tag == 2) {
        decoded.resize(4 * got);
        const pcm_format output = pcm16_format(format.channels, format.rate);
        uint32_t made = adpcm_decode(format, bytes.data(), uint32_t(got), output, decoded.data());
        data = made ? std::span<const uint8_t>(decoded.data(), made) : silence();
    } else {
        data = bytes;
    }
    sound_chunk_deliver(stream, data, shape, out);

    // A short read ends the data: what follows in the file is not there.
    stream->read_pos = got < want ? stream->data_size : stream->read_pos + int32_t(got);
    if (stream->read_pos < stream->data_size) return true;

    // The pass has ended.
    stream->loops = loop_value_after_pass(stream->loops);
    stream->read_pos = 0;
    if (stream->queued_name[0] && (!stream->loop_name[0] || stream->in_loop_part)) {
        stream->loops = stream->queued_loops;
        std::memcpy(stream->name, stream->queued_name, sizeof stream->name);
        std::memcpy(stream->loop_name, stream->queued_loop_name, sizeof stream->loop_name);
        stream->queued_name[0] = stream->queued_loop_name[0] = '\0';
        if (stream->passed_end_time == 0) stream->passed_end_time = -1;
        stream->in_loop_part = 0;
        if (sound_stream_open_part(stream, stream->name, stream->loop_name, stream->located_path) != 0)
            sound_stream_end_data(stream);
    } else if (stream->loop_name[0] && !stream->in_loop_part && stream->loops != 0) {
        stream->in_loop_part = 1;
        if (sound_stream_open_part(stream, stream->loop_name, nullptr, stream->located_loop_path) != 0)
            sound_stream_end_data(stream);
    } else {
        if (!stream->passed_end && stream->passed_end_time == 0) stream->passed_end_time = -1;
        if (stream->loops == 0 && stream->stop_time == 0) stream->stop_time = -1;
    }
    return true;
}
