// Facts about the machine, each measured once, and folder creation.
#pragma once
#include <cstdint>
#include <string_view>

// The number of processors (at least 1).
int processor_count();
// 1 when the processor has MMX, else 0.
int cpu_has_mmx();
// 1 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC), else 0.
int is_sjis_lead_byte(uint8_t byte);
// Available physical memory in bytes; 0x40000000 when the system does not say.
uint64_t available_physical_memory();

// Creates every folder of the path from the top down; "\" and "/" separate folders (never the second
// byte of a double-byte character), and an empty component (a leading or doubled separator) is
// skipped. 0 when all exist afterwards; 1 when one can be neither found nor created, or the path has
// 999 or more levels (then nothing is created). The current folder is never changed.
int make_dirs(std::string_view path);
