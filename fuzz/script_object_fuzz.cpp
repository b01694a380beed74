// Feeds arbitrary bytes to the script-object reader as a whole ".bvo" file. Whatever it accepts must
// keep its promises: the entry and every function offset lie inside the code, the object installs
// into a code range of its own where every function address is found again, and the disassembly of
// the file assembles back to the same bytes up to the end of the code.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "tools/bvo_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::span<const uint8_t> file(data, size);
    std::optional<script_object_file> read = script_object_read(file);
    if (!read) return 0;
    uint32_t code_size = uint32_t(read->code.size());
    if (read->entry_offset != object_no_entry && read->entry_offset >= code_size) __builtin_trap();
    for (const function_entry& f : read->functions)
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

    if (!read->scrambled) {
        bvo_assembly again = bvo_assemble(bvo_disassemble(file));
        std::size_t used = 32 + 8 * read->functions.size() + code_size;
        if (!again.ok || again.file.size() != used) __builtin_trap();
        for (std::size_t i = 0; i < used; ++i)
            if (again.file[i] != data[i]) __builtin_trap();
    }
    return 0;
}
