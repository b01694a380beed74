#include "core/vm/opcodes.h"

namespace {

uint32_t read_u16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

}  // namespace

std::span<const opcode_info> opcode_list() { return opcode_table; }

const opcode_info* opcode_find(uint16_t code) {
    uint8_t slot = opcode_slot(code);
    return slot == opcode_no_slot ? nullptr : &opcode_table[slot];
}

const opcode_info* opcode_find(std::string_view mnemonic) {
    for (const opcode_info& o : opcode_table)
        if (o.mnemonic == mnemonic) return &o;
    return nullptr;
}

std::optional<uint32_t> operand_size(operand_layout layout, const uint8_t* operands, uint32_t avail) {
    std::optional<uint32_t> fixed = operand_fixed_size(layout);
    uint32_t size;
    if (fixed) {
        size = *fixed;
    } else {
        if (avail < 2) return std::nullopt;
        uint32_t n = read_u16(operands);
        if (layout == operand_layout::table) {
            int16_t count = static_cast<int16_t>(n);
            if (count <= 0) return std::nullopt;
            size = 2 + 4u * uint32_t(count);
        } else {
            size = 2 + n;
        }
    }
    if (size > avail) return std::nullopt;
    return size;
}
