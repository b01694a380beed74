/*
 * Reads a window of an open file, given by a base and a length. The position lives in the struct,
 * so a seek only changes that number. The next read moves the file itself to base + position
 * first.
 */
#include "core/files/data_stream.h"

#include <climits>
#include <cstdio>

data_stream data_stream_make(os_file file, uint64_t base, uint64_t length) {
    data_stream s;
    s.file = std::move(file);
    s.base = base;
    s.length = length;
    return s;
}

data_stream data_stream_whole(os_file file) {
    uint64_t length = 0;
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) {
        long end = std::ftell(file.get());
        // ftell gives -1 on failure, which as a uint64_t would be a huge length; the stream stays
        // empty instead.
        if (end > 0) length = uint64_t(end);
    }
    return data_stream_make(std::move(file), 0, length);
}

std::size_t data_stream_read(data_stream& s, std::span<uint8_t> bytes) {
    return data_stream_read(s, bytes.data(), bytes.size());
}

std::size_t data_stream_read(data_stream& s, void* buffer, std::size_t bytes) {
    if (!s.file || s.position >= s.length || bytes == 0) return 0;
    uint64_t left = s.length - s.position;
    // With length 100 and position 90, a request for 64 bytes is cut to 10.
    std::size_t want = left < bytes ? std::size_t(left) : bytes;
    uint64_t at = s.base + s.position;
    // fseek takes a long, so an offset beyond LONG_MAX is refused before the cast could change it.
    if (at > uint64_t(LONG_MAX) || std::fseek(s.file.get(), long(at), SEEK_SET) != 0) return 0;
    std::size_t got = std::fread(buffer, 1, want, s.file.get());
    s.position += got;
    return got;
}

std::vector<uint8_t> data_stream_read_all(data_stream& s) {
    std::vector<uint8_t> out;
    if (s.position >= s.length) return out;
    out.resize(std::size_t(s.length - s.position));
    // The second resize drops the tail that a short read left unfilled.
    out.resize(data_stream_read(s, out.data(), out.size()));
    return out;
}

bool data_stream_seek(data_stream& s, int64_t offset, data_seek from) {
    int64_t origin = 0;
    switch (from) {
        case data_seek::set: origin = 0; break;
        case data_seek::current: origin = int64_t(s.position); break;
        case data_seek::end: origin = int64_t(s.length); break;
    }
    // Both values are far below 2^62, so the sum cannot overflow once offset is bounded the same way.
    if (offset > (int64_t(1) << 62) || offset < -(int64_t(1) << 62)) return false;
    int64_t target = origin + offset;
    // A target equal to length is accepted; reads there return 0.
    if (target < 0 || uint64_t(target) > s.length) return false;
    s.position = uint64_t(target);
    return true;
}

uint64_t data_stream_tell(const data_stream& s) { return s.position; }

uint64_t data_stream_size(const data_stream& s) { return s.length; }

bool data_stream_at_end(const data_stream& s) { return s.position >= s.length; }
