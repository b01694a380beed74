// The built-in calling convention.
//
// A built-in reads its arguments with vm_top (argument 1 is the top entry, argument k at top - (k - 1)),
// learns about optional trailing arguments from argc, and either pushes exactly one result and returns
// 0, or pushes nothing and returns nonzero to be called again on the next pass with the same arguments
// (every wait is made this way). A self-tidying built-in removes its own arguments and leaves its
// result (or none, with discard) itself.
//
// Every file of built-ins ends in a constexpr table of builtin_entry; the dispatcher merges the tables
// into one index at start-up (builtin_register_table).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/files/crc.h"

struct builtin_call {
    int argc;      // the number of arguments the script passed
    bool discard;  // the call's result is dropped (opcode 0x835)
};

using builtin_fn = int (*)(const builtin_call& call);

struct builtin_entry {
    std::string_view name;  // as scripts write it, a final "$" or "%" included
    builtin_fn fn;
    bool self_tidying;
    uint32_t id;  // builtin_id(name)
};

// The id of a built-in: crc32 of "$" + name + "@BRIVEL_INTER", computed at compile time.
consteval uint32_t builtin_id(std::string_view name) {
    uint32_t r = 0xFFFFFFFFu;
    auto feed = [&](std::string_view s) {
        for (char c : s) r = (r >> 8) ^ crc32_table[(r ^ uint8_t(c)) & 0xFF];
    };
    feed("$");
    feed(name);
    feed("@BRIVEL_INTER");
    return ~r;
}

consteval builtin_entry builtin(std::string_view name, builtin_fn fn, bool self_tidying = false) {
    return {name, fn, self_tidying, builtin_id(name)};
}

// Adds a table to the dispatcher's index. Called once per table at start-up (and by tests); an id
// registered twice keeps its first handler.
void builtin_register_table(std::span<const builtin_entry> table);
