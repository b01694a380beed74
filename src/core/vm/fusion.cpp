/*
 * Replaces the opcode of common instruction sequences with a single fused opcode, leaving the
 * operands and the later instructions of the sequence in place. code_fuse drives it: decode splits
 * the whole range into instructions or gives up, match picks a fused code for each position, and
 * the sites are recorded in range.fused and range.fused_map. code_original_u16 goes the other way
 * and reads the code as it was before fusion, with fused_head_opcode supplying the replaced
 * opcode.
 */
#include "core/vm/fusion.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/files/byte_reader.h"
#include "core/vm/script_object.h"

// Read only when code_fuse runs, so changing it leaves ranges that are already fused as they are.
bool vm_code_fusion = true;

namespace {

// Offsets count from the start of the range. The code is the opcode read before any patching, so
// match compares original opcodes even after earlier sites have been rewritten.
struct instruction {
    uint32_t offset;
    uint16_t code;
};

// The position found is added to the first fused code of a family, so the order of the list fixes
// the fused numbering: the third operation gets base + 2.
template <std::size_t n>
int index_in(const op (&list)[n], uint16_t code) {
    for (std::size_t k = 0; k < n; ++k)
        if (uint16_t(list[k]) == code) return int(k);
    return -1;
}

// The code as instructions from its first byte to its last, with every target it names; none when it
// does not decode so or a target is no instruction start.
std::optional<std::vector<instruction>> decode(const code_range& range, std::span<const uint32_t> entries) {
    const uint8_t* code = range.bytes.data();
    uint32_t size = range.size;
    std::vector<instruction> list;
    std::vector<uint8_t> starts(std::size_t{size} + 1, 0);
    // Signed 64-bit values hold targets before the start or past the end of the code without
    // wrapping, so the final check can tell them apart from real offsets.
    std::vector<int64_t> targets(entries.begin(), entries.end());
    for (uint32_t at = 0; at < size;) {
        if (size - at < 2) return std::nullopt;
        uint16_t word = load_u16le(code + at);
        const opcode_info* info = opcode_find(word);
        if (!info) return std::nullopt;
        const uint8_t* operands = code + at + 2;
        std::optional<uint32_t> n = operand_size(info->layout, operands, size - at - 2);
        if (!n) return std::nullopt;
        uint32_t next = at + 2 + *n;
        switch (info->layout) {
        // Displacements count from the end of the instruction. A jump at 10 has next 16, so a
        // displacement of -6 leads back to 10.
        case operand_layout::rel: targets.push_back(int64_t(next) + int32_t(load_u32le(operands))); break;
        case operand_layout::table:
            // The first two operand bytes are skipped, then each 4-byte displacement counts from
            // the end of its own entry. For an instruction at 20 the first entry lies at 24 and
            // counts from 28.
            for (uint32_t k = 0; 2 + 4 * k < *n; ++k) {
                const uint8_t* e = operands + 2 + 4 * k;
                targets.push_back(int64_t(e + 4 - code) + int32_t(load_u32le(e)));
            }
            break;
        // One unsigned comparison covers both ends: an address below range.start wraps to a huge
        // value and fails it like one past the end.
        case operand_layout::call:
            // A cache into this code is taken as it stands.
            if (uint32_t cache = load_u32le(operands + 4); cache - range.start < size)
                targets.push_back(cache - range.start);
            break;
        default: break;
        }
        list.push_back({at, word});
        starts[at] = 1;
        at = next;
    }
    // A target outside the code faults wherever it is taken, fused or not.
    for (int64_t t : targets)
        if (t >= 0 && t < int64_t(size) && !starts[std::size_t(t)]) return std::nullopt;
    return list;
}

bool is(const instruction& i, op code) { return i.code == uint16_t(code); }
uint16_t flags_of(const uint8_t* code, const instruction& i) { return uint16_t(load_u16le(code + i.offset + 2)); }
bool int_local(const uint8_t* code, const instruction& i, op opcode) {
    return is(i, opcode) && flags_of(code, i) == fused_int_local;
}
bool string_local(const uint8_t* code, const instruction& i, op opcode) {
    return is(i, opcode) && flags_of(code, i) == fused_string_local;
}

// Whether the jump at i lands inside the code (size bytes).
bool lands_inside(const uint8_t* code, uint32_t size, const instruction& i) {
    // The 6 is the opcode and its 4-byte displacement, the same rule decode uses for its targets.
    int64_t target = int64_t(i.offset) + 6 + int32_t(load_u32le(code + i.offset + 2));
    return target >= 0 && target < int64_t(size);
}

// The fused code of the sequence starting at list[k], and how many instructions it covers; 0 for none.
// A compare and jump is fused only where the jump lands inside the code, so its case need not check.
uint16_t match(const uint8_t* code, uint32_t size, const std::vector<instruction>& list, std::size_t k,
               std::size_t* covered) {
    // Gives null past the last instruction, so each pattern tests a neighbour before looking at
    // it.
    auto at = [&](std::size_t d) -> const instruction* { return k + d < list.size() ? &list[k + d] : nullptr; };
    const instruction* a = at(0);
    const instruction *b = at(1), *c = at(2), *d = at(3);
    if (int_local(code, *a, op::load) && b && int_local(code, *b, op::load) && c && is(*c, op::push) && d) {
        if (int i = index_in(fused_arith, d->code); i >= 0) {
            *covered = 4;
            return uint16_t(fused_load_imm + i);
        }
    }
    // The four-instruction forms are tried before the three-instruction one below, which would
    // otherwise take a load, push and add and leave the call or store behind it unfused.
    if (int_local(code, *a, op::load) && b && is(*b, op::push) && c) {
        if ((is(*c, op::add) || is(*c, op::sub)) && d && (is(*d, op::call) || is(*d, op::call_pop))) {
            *covered = 4;
            return uint16_t(fused_imm_call + (is(*c, op::sub) ? 1 : 0));
        }
        if (int i = index_in(fused_compares, c->code);
            i >= 0 && d && (is(*d, op::jt) || is(*d, op::jf)) && lands_inside(code, size, *d)) {
            *covered = 4;
            return uint16_t((is(*d, op::jt) ? fused_cmp_jt : fused_cmp_jump) + i);
        }
        if ((is(*c, op::add) || is(*c, op::sub)) && d && int_local(code, *d, op::set_pop)) {
            *covered = 4;
            return uint16_t(fused_local_step + (is(*c, op::sub) ? 1 : 0));
        }
        if (int i = index_in(fused_arith, c->code); i >= 0) {
            *covered = 3;
            return uint16_t(fused_local_imm + i);
        }
    }
    if (string_local(code, *a, op::load) && b && string_local(code, *b, op::load) && c && is(*c, op::adds) && d &&
        string_local(code, *d, op::sets_pop)) {
        *covered = 4;
        return fused_concat_store;
    }
    if (int_local(code, *a, op::load) && b && is(*b, op::ret)) {
        *covered = 2;
        return fused_load_ret;
    }
    // The mask leaves bits 5 to 7 out of the comparison, so the destination may differ from a
    // plain int there; the scope tests then narrow which destinations are accepted.
    if (int_local(code, *a, op::load) && b && is(*b, op::set_pop) &&
        (flags_of(code, *b) & ~0x00E0u) == var_flags(0, 0, 0, type_int, 0) && var_scope(flags_of(code, *b)) <= scope_local &&
        var_scope(flags_of(code, *b)) != scope_thread) {
        *covered = 2;
        return fused_local_set;
    }
    if (int i = index_in(fused_arith, a->code); i >= 0 && b && int_local(code, *b, op::set_pop)) {
        *covered = 2;
        return uint16_t(fused_op_set + i);
    }
    if (int i = index_in(fused_arith, a->code); i >= 0 && b && is(*b, op::ret)) {
        *covered = 2;
        return uint16_t(fused_op_ret + i);
    }
    if (int i = b ? index_in(fused_arith, b->code) : -1; is(*a, op::push) && i >= 0) {
        *covered = 2;
        return uint16_t(fused_push_op + i);
    }
    // Covers just the jump itself. One that leaves the code keeps op::jmp.
    if (is(*a, op::jmp) && lands_inside(code, size, *a)) {
        *covered = 1;
        return fused_jump;
    }
    return 0;
}

}  // namespace

// Families that open with an arithmetic operation recover it from their position, so fused_op_set
// + 2 gives fused_arith[2]; the others open with a fixed push, jmp or load. A code that is not
// fused comes back unchanged. A new fused family has to be added here too, or code_original_u16
// would return its fused code as the original.
uint16_t fused_head_opcode(uint16_t code) {
    if (code >= fused_op_set && code < fused_op_set + std::size(fused_arith))
        return uint16_t(fused_arith[code - fused_op_set]);
    if (code >= fused_op_ret && code < fused_op_ret + std::size(fused_arith))
        return uint16_t(fused_arith[code - fused_op_ret]);
    if (code >= fused_push_op && code < fused_push_op + std::size(fused_arith)) return uint16_t(op::push);
    if (code == fused_jump) return uint16_t(op::jmp);
    bool fused = (code >= fused_cmp_jump && code < fused_cmp_jump + std::size(fused_compares)) ||
                 (code >= fused_cmp_jt && code < fused_cmp_jt + std::size(fused_compares)) ||
                 (code >= fused_local_imm && code < fused_local_imm + std::size(fused_arith)) ||
                 (code >= fused_load_imm && code < fused_load_imm + std::size(fused_arith)) ||
                 code == fused_local_step || code == fused_local_step + 1 || code == fused_imm_call ||
                 code == fused_imm_call + 1 || code == fused_concat_store || code == fused_load_ret ||
                 code == fused_local_set;
    return fused ? uint16_t(op::load) : code;
}

// The entries are offsets from the start of the range. The bytes must still hold their original
// opcodes, since decode reads them directly and clearing range.fused drops the record of earlier
// sites.
void code_fuse(code_range& range, std::span<const uint32_t> entries) {
    range.fused.clear();
    // The map gets its full size before the early returns, so a range that is not fused still has
    // an entry for every byte, all zero.
    range.fused_map.assign(range.size, 0);
    if (!vm_code_fusion) return;
    std::optional<std::vector<instruction>> list = decode(range, entries);
    if (!list) return;
    uint8_t* code = range.bytes.data();
    for (const instruction& i : *list) range.fused_map[i.offset] = fused_map_start;
    for (std::size_t k = 0; k < list->size(); ++k) {
        std::size_t covered = 1;
        uint16_t fused = match(code, range.size, *list, k, &covered);
        if (!fused) continue;
        // Written low byte first, as load_u16le reads it back.
        code[(*list)[k].offset] = uint8_t(fused);
        code[(*list)[k].offset + 1] = uint8_t(fused >> 8);
        // Sites are added in ascending order because the list follows the code; the binary
        // searches in code_original_u16 depend on that.
        range.fused.push_back((*list)[k].offset);
        range.fused_map[(*list)[k].offset] |= fused_map_site;
        // The rest of a fused sequence may begin another when jumped to, but runs as it stands.
        k += covered - 1;
    }
    // Entries that open with an argument check: decoding found its type bytes inside the code (and an
    // argument check is never fused), so only their values are left to check.
    for (uint32_t e : entries) {
        // For an entry at 40 the count of types is read at 42 and the type bytes start at 44.
        // decode has already made sure that an entry inside the code is an instruction start.
        if (e >= range.size || load_u16le(code + e) != uint16_t(op::args)) continue;
        const uint32_t n = load_u16le(code + e + 2);
        const uint8_t* types = code + e + 4;
        if (std::all_of(types, types + n, [](uint8_t t) { return t <= type_string_array; }))
            range.fused_map[e] |= fused_map_checked_entry;
    }
}

// Each byte is restored on its own, because the word asked for may overlap a site by one byte.
// With a site at 12, offset 11 joins the plain byte 11 with the low byte of the original opcode,
// and offset 13 joins its high byte with the plain byte 14. Both offset and offset + 1 must lie
// inside the range.
uint16_t code_original_u16(const code_range& range, uint32_t offset) {
    auto original = [&](uint32_t at) -> uint8_t {
        const std::vector<uint32_t>& f = range.fused;
        uint32_t word = at;
        if (!std::binary_search(f.begin(), f.end(), word)) {
            // The test for 0 keeps at - 1 from wrapping around.
            if (at == 0 || !std::binary_search(f.begin(), f.end(), at - 1)) return range.bytes[at];
            word = at - 1;
        }
        uint16_t head = fused_head_opcode(uint16_t(load_u16le(range.bytes.data() + word)));
        return at == word ? uint8_t(head) : uint8_t(head >> 8);
    };
    return uint16_t(original(offset) | original(offset + 1) << 8);
}
