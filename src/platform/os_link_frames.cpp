// The debugger link's frames, field by field.
#include "platform/os_link.h"

namespace {

constexpr std::size_t send_size = 1 + 4 + 8 + 8;
constexpr std::size_t reply_size = 1 + 8;
constexpr std::size_t copydata_head = 1 + 4;

// Lowest byte first, whatever the machine's own order: put(out, 0x0102, 4) appends 02 01 00 00.
void put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Does not check the range: the caller must have tested the packet's size. The cast comes before
// the shift because shifts reach 56 bits, more than an int holds.
uint64_t get(std::span<const uint8_t> in, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(in[at + i]) << (8 * i);
    return v;
}

}  // namespace

std::vector<uint8_t> os_link_encode(const os_link_frame& f) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(f.type));
    switch (f.type) {
        case os_link_frame_type::send:
            put(out, f.id, 4);
            put(out, f.wparam, 8);
            put(out, uint64_t(f.lparam), 8);
            break;
        case os_link_frame_type::reply: put(out, uint64_t(f.lparam), 8); break;
        case os_link_frame_type::copydata:
            // An empty result means the frame cannot be sent; write_frame tests for it.
            if (f.bytes.size() > os_link_copydata_max) return {};
            put(out, f.id, 4);
            out.insert(out.end(), f.bytes.begin(), f.bytes.end());
            break;
        default: return {};
    }
    return out;
}

std::optional<os_link_frame> os_link_decode(std::span<const uint8_t> p) {
    if (p.empty()) return std::nullopt;
    // The type byte is cast unchecked; a value outside the enum matches no case and ends at the
    // final nullopt.
    os_link_frame f{os_link_frame_type(p[0]), 0, 0, 0, {}};
    switch (f.type) {
        case os_link_frame_type::send:
            if (p.size() != send_size) return std::nullopt;
            // The offsets follow from the widths: id at 1, wparam at 1 + 4 = 5, lparam at 5 + 8 =
            // 13, in all 21 bytes.
            f.id = uint32_t(get(p, 1, 4));
            f.wparam = get(p, 5, 8);
            f.lparam = int64_t(get(p, 13, 8));
            return f;
        case os_link_frame_type::reply:
            if (p.size() != reply_size) return std::nullopt;
            f.lparam = int64_t(get(p, 1, 8));
            return f;
        case os_link_frame_type::copydata:
            // The minimum is tested first because the subtraction is unsigned and would wrap for a
            // shorter packet. A record with no bytes is valid.
            if (p.size() < copydata_head || p.size() - copydata_head > os_link_copydata_max) return std::nullopt;
            f.id = uint32_t(get(p, 1, 4));
            f.bytes.assign(p.begin() + copydata_head, p.end());
            return f;
    }
    return std::nullopt;
}

