/*
 * Turns read-mark file bytes into entries and back; both directions walk the same field order, so
 * a layout change must touch both.
 */
#include "core/vm/read_mark_file.h"

#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"

read_mark_file_contents read_mark_file_parse(std::span<const uint8_t> file) {
    read_mark_file_contents out{{}, false};
    byte_reader r(file);
    while (!r.at_end()) {
        std::string_view name = r.text_field(read_mark_name_size);
        int32_t size = r.i32();
        int32_t line_count = r.i32();
        r.skip(12);
        // The 64-bit comparison keeps a huge line_count from overflowing; 20 lines need 27 / 8 +
        // 16 = 19 bytes.
        bool header_good = r.ok() && name.size() < read_mark_name_size && line_count >= 1 &&
                           int64_t(size) == read_mark_bitmap_size(line_count);
        // Only a checked size, at least 17, reaches the cast; a negative one would become
        // enormous.
        std::span<const uint8_t> bitmap = header_good ? r.bytes(std::size_t(size)) : std::span<const uint8_t>{};
        if (!header_good || !r.ok()) {
            out.damaged = true;
            break;
        }
        out.entries.push_back({std::string(name), line_count, std::vector<uint8_t>(bitmap.begin(), bitmap.end())});
    }
    return out;
}

std::vector<uint8_t> read_mark_file_build(std::span<const read_mark_entry* const> entries) {
    std::vector<uint8_t> out;
    byte_writer w{out};
    for (const read_mark_entry* e : entries) {
        w.text_field(e->name, read_mark_name_size);
        // Taken from the bitmap itself, so one not matching line_count reads back as damaged.
        w.i32(int32_t(e->bitmap.size()));
        w.i32(e->line_count);
        w.zeros(12);
        w.bytes(e->bitmap);
    }
    return out;
}
