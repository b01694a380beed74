// A read stream over one data file: a loose file as a whole, or one member of an archive.
//
// A member's stream is bounded to the member: positions count from its first byte, the size is the
// member's, and a read that reaches its end comes back short, so a reader can never run into the next
// member or the index. Seeking is allowed anywhere inside [0, size], from the start, the current
// position or the end.
//
// A stream belongs to one thread at a time; the file layer's lock is not held while it is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/os_files.h"

struct data_stream {
    os_file file;
    uint64_t base = 0;      // offset of the stream's first byte in the file
    uint64_t length = 0;    // bytes in the stream
    uint64_t position = 0;  // from the stream's first byte
};

enum class data_seek { set, current, end };

// A stream over [base, base + length) of an open file.
data_stream data_stream_make(os_file file, uint64_t base, uint64_t length);
// A stream over the whole of an open file.
data_stream data_stream_whole(os_file file);

// Reads up to bytes.size() bytes at the position; fewer at the stream's end or on a read error.
// Returns the count read and moves the position by it.
std::size_t data_stream_read(data_stream& s, std::span<uint8_t> bytes);
std::size_t data_stream_read(data_stream& s, void* buffer, std::size_t bytes);
// Everything from the position to the end.
std::vector<uint8_t> data_stream_read_all(data_stream& s);
// Moves the position; false (position unchanged) when the target lies outside [0, size].
bool data_stream_seek(data_stream& s, int64_t offset, data_seek from);
uint64_t data_stream_tell(const data_stream& s);
uint64_t data_stream_size(const data_stream& s);
bool data_stream_at_end(const data_stream& s);
