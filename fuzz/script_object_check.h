// Promises of the script-object reader about a file it accepted, shared by the plain and the scrambled
// object targets: every offset lies inside the code, the object installs into a code range of its own
// where every function address is found again, and the disassembly of the file (with the key for a
// scrambled one) assembles back to the same bytes up to the end of the code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "tools/bvo_assembler.h"

inline void check_script_object(std::span<const uint8_t> file, const script_object_file& read,
                                std::span<const uint8_t> key = {}) {
    uint32_t code_size = uint32_t(read.code.size());
    if (read.entry_offset != object_no_entry && read.entry_offset >= code_size) __builtin_trap();
    for (const function_entry& f : read.functions)
        if (f.offset >= code_size) __builtin_trap();

    script_object* o = script_object_load_bytes("fuzz", file);
    if (!o || o->code->size != code_size) __builtin_trap();
    for (const function_entry& f : o->functions) {
        uint32_t address = code_address(o, f.offset);
        if (!address || code_locate(address) != o->code || find_script_object_by_code(address) != o) __builtin_trap();
    }
    if (code_locate(o->code->start + code_size) != nullptr) __builtin_trap();
    script_objects_clear();
    read_marks_clear();

    bvo_assembly again = bvo_assemble(bvo_disassemble(file, key), key);
    std::size_t used = 32 + 8 * read.functions.size() + code_size;
    if (!again.ok || again.file.size() != used) __builtin_trap();
    for (std::size_t i = 0; i < used; ++i)
        if (again.file[i] != file[i]) __builtin_trap();
}
