/*
 * Finds opcode table entries by code, through the slot index, or by mnemonic, through a linear
 * scan, and measures an instruction's operand bytes.
 */
#include "core/vm/opcodes.h"

#include "core/files/byte_reader.h"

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
        // The count that opens the operands of the three layouts whose length varies.
        byte_reader r({operands, avail});
        uint16_t n = r.u16();
        if (!r.ok()) return std::nullopt;
        if (layout == operand_layout::table) {
            // The table count is signed, so 0 and anything from 0x8000 up give no size; an
            // out-of-range k needs a last entry to take.
            int16_t count = static_cast<int16_t>(n);
            if (count <= 0) return std::nullopt;
            // Two count bytes plus four per entry: 3 entries take 14.
            size = 2 + 4u * uint32_t(count);
        } else {
            size = 2 + n;
        }
    }
    // Fixed layouts meet avail only here: a u32 with 3 bytes left gives none.
    if (size > avail) return std::nullopt;
    return size;
}
