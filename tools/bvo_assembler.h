// The script-object assembler and disassembler: ".bvo" files from a readable text, and back.
//
// Tests and the demo write their scripts in this form; the operand layout of every instruction comes
// from the engine's own opcode table, so an assembled fixture always agrees with the interpreter.
//
// An example, a function that adds its two arguments, and the entry calling it:
//
//     .lines 20
//     .entry start
//
//     .function $add@GLOBAL          ; a function table entry starting here ("$add@GLOBAL" hashed)
//         args int int               ; declared parameter types
//         load int local -2          ; argument 1
//         load int local -3          ; argument 2
//         add
//         ret
//
//     start:
//         line 3
//         locals int                 ; local 0
//         push 7
//         push 35
//         call $add@GLOBAL 2         ; pushes argc, calls; the result stays
//         set_pop int local 0        ; local 0 = 42
//     loop:
//         load int local 0 x--       ; push local 0, then decrement it
//         jt loop                    ; until it was 0
//         pushs "done"
//         builtin_pop debugout 1     ; a built-in by its script name
//         ret
//
// Lexical rules. One statement a line; ";" starts a comment outside quotes; "," separates like a
// space. Texts are in double quotes with the escapes \" \\ \n \r \t \0 \xHH; the source is taken as
// Shift-JIS bytes (bvoasm converts a UTF-8 file first), and a double-byte character is never read as
// an escape. Words are runs of anything else; "(" and ")" stand alone.
//
// Numbers: 42, -7, 0x2A; crc("text") or crc(word) is crc32_str of the text; builtin(name) is the id of
// a built-in ("$" + name + "@BRIVEL_INTER" hashed).
//
// Names: a function, variable or built-in is named by a word or a quoted text, hashed as written
// (functions and variables by crc32_str of exactly that text: $init@GLOBAL; built-ins with the
// "$...@BRIVEL_INTER" wrapping added), or given as #HEX, a raw hash.
//
// Labels: "name:" on a line of its own (or before an instruction) marks the code offset there. Label
// names begin with a letter, "_", "$", "@" or ".". A jump operand (rel) is a label or a signed
// number: the raw offset, counted from the end of the operand field as the interpreter counts it.
//
// Directives:
//     .magic plain | scrambled | "text"    plain (the default) or scrambled code, XORed with the key
//                                          given to bvo_assemble; a text gives a damaged magic (its
//                                          bytes cut or NUL-padded to 16)
//     .entry LABEL | NUMBER | none         the entry offset (default none: 0xFFFFFFFF)
//     .lines N                             the line count (default 0)
//     .function NAME [LABEL | NUMBER]      a function table entry (in order of appearance); without a
//                                          target the function starts here and NAME is also a label
//     .damage function_count N             write N as the function count (the table stays as it is)
//     .damage code_size N                  write N as the code size (the code stays as it is)
//     .damage truncate N                   cut the finished file to N bytes; -N drops N from the end
//     .byte N ...   .word N ...   .dword N ...   raw code bytes (u8, u16, u32 little-endian)
//
// Instructions: a mnemonic of the opcode table (opcodes.h) and its operands by layout:
//     none      mul, ret, pop, msg, ...
//     u32       push 5 | push -1 | push crc("$f@GLOBAL") | push builtin(wait)
//     f32       pushf 1.5 | pushf -0.25 | pushf 0x7FC00000 (raw bits) | pushf nan | pushf inf
//     i16       line 12
//     rel       jmp LABEL | jt +6 | onreturn hook
//     var       see below
//     types     locals int float string int[] float[] string[] | args 0 1 (raw type codes)
//     bytes     pushs "text" | text "こんにちは" | escape "n"   (a NUL is added)
//               pushs bytes 0x41 0x42                           (exactly these bytes)
//     call      call NAME ARGC [cache=N] | call_pop #0x12345678 0
//     builtin   builtin NAME ARGC | builtin_pop #0xDEADBEEF 0
//     table     table L0 L1 L2 (entries in order; each counted from the end of its own entry)
//
// Variable operands are words in any order:
//     system NAME | save NAME | thread NAME    the scope and the variable's name (hash)
//     local N                                   a local: offset N from base (0, 1 ... locals; -1 argc;
//                                               -2 the first argument, -3 the second ...)
//     int float string int[] float[] string[]   the type; element opcodes take the element type and
//                                               the number of indices: int[1], float[2], string[3]
//     ++x --x x++ x--                           the step applied on load
//     neg not bnot                              the unary operator applied on load
//     hint=N                                    the index hint (default -1; a local's hint is its N)
//     #HEX                                      the name hash (also for a local; default 0)
//     flags=N                                   the whole flag word, replacing what the words made
// The type may be left out where the mnemonic implies it (set: int, setf: float, addsets: string,
// setia: int[], setelem: int[1], setelems: string[1], ...); load and loadelem default to int.
//
// bvo_disassemble prints a file in this form, labels named L_XXXX after their offsets, built-ins by
// their script names where a table of them is given, and other names as raw hashes; assembling its
// output gives the same bytes again.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/vm/builtin.h"

struct bvo_assembly {
    bool ok = false;
    std::vector<uint8_t> file;          // the ".bvo" file
    std::string error;                  // the first error: "line N: what"
    std::vector<std::string> warnings;  // "line N: unknown built-in NAME", in source order
    std::map<std::string, uint32_t, std::less<>> labels;  // code offset of every label
    uint32_t label(std::string_view name) const;          // its offset (0xFFFFFFFF when there is none)
};

// Assembles a source text (Shift-JIS). key: the 1024-byte object key stream, needed for .magic
// scrambled. builtins: the built-ins the engine answers; a built-in named (not given as #HEX) that none
// of them answers is still assembled, with a warning. Without a table names are not checked.
bvo_assembly bvo_assemble(std::string_view source, std::span<const uint8_t> key = {},
                          std::span<const builtin_entry> builtins = {});

// The text of a file, as far as it can be read (damage is described in comments). key: for scrambled
// files; without it their code is shown as raw bytes. builtins: names for built-in calls; an id that
// none of them answers is shown as #HEX.
std::string bvo_disassemble(std::span<const uint8_t> file, std::span<const uint8_t> key = {},
                            std::span<const builtin_entry> builtins = {});
