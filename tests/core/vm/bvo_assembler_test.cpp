/*
 * Checks the script assembler and disassembler by exact bytes, header fields and messages. Most
 * tests assemble a short source with ok, which records a failure if that goes wrong, and take the
 * code out of the object file with code_of. Round trips go from source to file to text and back to
 * a file, and compare the two files, so the text may differ from the source as long as the bytes
 * agree. Two tests pass a table of known built-ins for names and warnings, and the last one runs a
 * whole program on the script machine.
 */
#include "tools/bvo_assembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/files/byte_reader.h"
#include "core/files/crc.h"
#include "core/vm/opcodes.h"
#include "tests/core/vm/vm_fixture.h"

namespace {

// An unreadable object is recorded as a failure and gives empty code, so the comparison in the
// caller still runs.
std::vector<uint8_t> code_of(const bvo_assembly& a) {
    std::optional<script_object_file> f = script_object_read(a.file);
    EXPECT_TRUE(f);
    return f ? f->code : std::vector<uint8_t>{};
}

bvo_assembly ok(std::string_view source) {
    bvo_assembly a = bvo_assemble(source);
    EXPECT_TRUE(a.ok) << a.error;
    return a;
}

std::vector<uint8_t> bytes(std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); }

TEST(bvo_assembler, JumpsCountFromTheEndOfTheirField) {
    bvo_assembly a = ok("back:\n jmp next\n next:\n jt back\n");
    // An opcode is two bytes, low byte first, and the distance four. The field of jmp ends at 6,
    // where next is, so its distance is 0; the field of jt ends at 12 and back is at 0, which
    // gives -12, or 0xFFFFFFF4.
    EXPECT_EQ(code_of(a), bytes({0x2C, 0x08, 0, 0, 0, 0, 0x2D, 0x08, 0xF4, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(a.label("next"), 6u);
    EXPECT_EQ(a.label("absent"), 0xFFFFFFFFu);
    // A signed number is taken as the distance itself, with no label involved.
    EXPECT_EQ(code_of(ok("jmp +5\n jmp -1\n")), bytes({0x2C, 0x08, 5, 0, 0, 0, 0x2C, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(bvo_assembler, TableEntriesCountFromTheEndOfTheirOwnEntry) {
    bvo_assembly a = ok("table a b\n a:\n b:\n");
    // Entry 0 ends at 8 and entry 1 at 12; both labels are at 12.
    EXPECT_EQ(code_of(a), bytes({0x50, 0x08, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(bvo_assembler, VariableOperandsCarryFlagsHashAndHint) {
    // A name gives its checksum as the hash and leaves the hint at -1 unless hint= sets it; a
    // local puts its number in the hint and has hash 0 unless one is written. The last argument of
    // var_flags is the number in brackets, 1 for an element instruction without brackets and 0 for
    // the rest. In setf, addsets_pop and setia the mnemonic supplies the type, and flags= replaces
    // the whole word.
    struct {
        const char* source;
        uint16_t flags;
        uint32_t hash;
        int16_t hint;
    } cases[] = {
        {"load int save x x++ neg", var_flags(step_post_inc, unary_neg, scope_save, type_int, 0), crc32_str("x"), -1},
        {"load float system \"a b\" ++x hint=4", var_flags(step_pre_inc, 0, scope_system, type_float, 0), crc32_str("a b"), 4},
        {"load string[] thread #0x11F91FD3", var_flags(0, 0, scope_thread, type_string_array, 0), 0x11F91FD3u, -1},
        {"load local -2 not", var_flags(0, unary_not, scope_local, type_int, 0), 0, -2},
        {"setf save f", var_flags(0, 0, scope_save, type_float, 0), crc32_str("f"), -1},
        {"addsets_pop save s", var_flags(0, 0, scope_save, type_string, 0), crc32_str("s"), -1},
        {"setia local 1 #0x99", var_flags(0, 0, scope_local, type_int_array, 0), 0x99, 1},
        {"setelem float[2] local 3", var_flags(0, 0, scope_local, type_float, 2), 0, 3},
        {"setelems save names", var_flags(0, 0, scope_save, type_string, 1), crc32_str("names"), -1},
        {"loadelem save grid x-- bnot", var_flags(step_post_dec, unary_bnot, scope_save, type_int, 1), crc32_str("grid"), -1},
        {"load save x flags=0x1234", 0x1234, crc32_str("x"), -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<uint8_t> code = code_of(ok(c.source));
        // Two bytes of opcode, two of flags, four of hash and two of hint make 10.
        ASSERT_EQ(code.size(), 10u);
        EXPECT_EQ(code[2] | code[3] << 8, c.flags);
        EXPECT_EQ(uint32_t(code[4] | code[5] << 8 | code[6] << 16) | uint32_t(code[7]) << 24, c.hash);
        // The cast to 16 signed bits turns 0xFFFE back into -2; without it the negative hints
        // would compare as large positive numbers.
        EXPECT_EQ(int16_t(code[8] | code[9] << 8), c.hint);
    }
}

TEST(bvo_assembler, CallsBuiltinsTextsAndNumbers) {
    uint32_t f = crc32_str("$f@G"), w = crc32_str("$wait@BRIVEL_INTER");
    // Splits a word into four bytes, lowest first, the order in which the code stores it.
    auto le = [](uint32_t v) { return std::array<int, 4>{int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}; };
    // A call holds the hash, four bytes of cache, then two of argument count. A built-in call has
    // no cache field, so its count follows the id directly.
    std::vector<uint8_t> code = code_of(ok("call $f@G 2 cache=0x10\n builtin_pop wait 1\n"));
    std::vector<uint8_t> want = {0x0F, 0x08};
    for (int b : le(f)) want.push_back(uint8_t(b));
    for (int b : {0x10, 0, 0, 0, 2, 0, 0x35, 0x08}) want.push_back(uint8_t(b));
    for (int b : le(w)) want.push_back(uint8_t(b));
    want.push_back(1);
    want.push_back(0);
    EXPECT_EQ(code, want);

    // The length of 4 counts the closing zero after a, the quote and byte 1. The byte form in the
    // next check adds no zero, so its length is 2.
    EXPECT_EQ(code_of(ok("pushs \"a\\\"\\x01\"\n")), bytes({0x01, 0x08, 4, 0, 'a', '"', 1, 0}));
    EXPECT_EQ(code_of(ok("text bytes 1 2\n")), bytes({0x40, 0x08, 2, 0, 1, 2}));
    // The character becomes two bytes in Shift-JIS, and the second, 0x5C, is also the code of a
    // backslash; it must pass through without being taken for an escape.
    EXPECT_EQ(code_of(ok("pushs \"表\"\n")), bytes({0x01, 0x08, 3, 0, 0x95, 0x5C, 0}));
    EXPECT_EQ(code_of(ok("push crc(\"$f@G\")\n")), code_of(ok("push " + std::to_string(int64_t(f)) + "\n")));
    EXPECT_EQ(code_of(ok("push builtin(wait)\n")), code_of(ok("push crc($wait@BRIVEL_INTER)\n")));
    // 0x3FC00000 is given as raw bits and is the float 1.5. The line number has only 16 bits, so
    // -2 is stored as FE FF.
    EXPECT_EQ(code_of(ok("push -1\n pushf 0x3FC00000\n line -2\n")),
              bytes({0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x08, 0, 0, 0xC0, 0x3F, 0x3A, 0x08, 0xFE, 0xFF}));
    // After a two-byte count comes one byte for each type: 0 for int, 5 for string[], and a bare
    // number as it stands.
    EXPECT_EQ(code_of(ok("locals int string[] 7\n")), bytes({0x29, 0x08, 3, 0, 0, 5, 7}));
}

TEST(bvo_assembler, HeaderDirectives) {
    // The directives use labels that are defined further down. push takes 6 bytes, so one is at 0
    // and two at 6; the second function gives its hash and offset directly as numbers.
    bvo_assembly a = ok(".lines 9\n.entry two\n.function $a@T one\n.function #0x42 4\none: push 1\ntwo: ret\n");
    std::optional<script_object_file> f = script_object_read(a.file);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->line_count, 9u);
    EXPECT_EQ(f->entry_offset, 6u);
    ASSERT_EQ(f->functions.size(), 2u);
    EXPECT_EQ(f->functions[0].name_hash, crc32_str("$a@T"));
    EXPECT_EQ(f->functions[0].offset, 0u);
    EXPECT_EQ(f->functions[1].name_hash, 0x42u);
    EXPECT_EQ(f->functions[1].offset, 4u);
    // No entry by default.
    EXPECT_EQ(script_object_read(ok("ret\n").file)->entry_offset, object_no_entry);
}

TEST(bvo_assembler, ScrambledObjectsNeedTheKey) {
    std::vector<uint8_t> key(1024, 0x5A);
    bvo_assembly without = bvo_assemble(".magic scrambled\n ret\n");
    EXPECT_FALSE(without.ok);
    bvo_assembly with = bvo_assemble(".magic scrambled\n ret\n", key);
    ASSERT_TRUE(with.ok);
    // The name has 15 characters, and the 16th byte compared is the zero that ends it. It stays
    // readable in a scrambled object, so the kind of file can be told without the key.
    EXPECT_EQ(std::memcmp(with.file.data(), "BrivelObjX1.000", 16), 0);
    // The code begins at byte 32 and ret is 0x082B. As the key repeats a single byte, this check
    // does not depend on where in the key the code starts.
    EXPECT_EQ(with.file[32], 0x2B ^ 0x5A);
    EXPECT_EQ(with.file[33], 0x08 ^ 0x5A);
}

TEST(bvo_assembler, ErrorsNameTheirLine) {
    struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"ret\n fly 3\n", "line 2: unknown mnemonic fly"},
        {"jmp nowhere\n", "unknown label nowhere"},
        {"a:\n a:\n", "line 2: label a defined twice"},
        {"push\n", "line 1: a number is missing"},
        {"push 1 2\n", "unexpected operand"},
        {"load int x\n", "unknown word in a variable operand: x"},
        {"load int\n", "needs system, save, thread or local"},
        {"pushs \"open\n", "closing quote"},
        {"line 70000\n", "16 bits"},
        {".nothing\n", "unknown directive .nothing"},
        {".damage teeth 3\n", "unknown damage teeth"},
    };
    for (auto& c : cases) {
        bvo_assembly a = bvo_assemble(c.source);
        EXPECT_FALSE(a.ok) << c.source;
        // A part of the message is enough, so cases that leave out the line number check only the
        // wording.
        EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
    }
}

// Every opcode with operands of its layout; the disassembly assembles to the same bytes.
std::string every_opcode() {
    std::string s = ".lines 3\n.entry start\n.function $f@T\nstart:\n";
    // Walking the opcode list itself means that an opcode added there is covered without a change
    // here, as long as its layout is handled below.
    for (const opcode_info& o : opcode_list()) {
        s += "    " + std::string(o.mnemonic);
        // Element instructions take a named array here and the others a local, so both ways of
        // writing a variable go through the round trip.
        bool element = o.mnemonic.find("elem") != std::string_view::npos;
        switch (o.layout) {
        case operand_layout::none: break;
        case operand_layout::u32: s += " -5"; break;
        case operand_layout::f32: s += " 1.25"; break;
        case operand_layout::i16: s += " 7"; break;
        case operand_layout::rel: s += " end"; break;
        case operand_layout::var: s += element ? " save a x++" : " local -2 neg"; break;
        case operand_layout::types: s += " int string[]"; break;
        case operand_layout::bytes: s += " \"表\\n\\\"\""; break;
        case operand_layout::call: s += " $f@T 2 cache=0x10"; break;
        case operand_layout::builtin: s += " wait 1"; break;
        case operand_layout::table: s += " end start"; break;
        }
        s += "\n";
    }
    // The label end comes last, so jumps and tables that name it refer forward, while start in the
    // table refers back.
    return s + "end:\n";
}

void expect_round_trip(std::string_view source, std::span<const uint8_t> key = {}) {
    bvo_assembly first = bvo_assemble(source, key);
    ASSERT_TRUE(first.ok) << first.error;
    std::string text = bvo_disassemble(first.file, key);
    bvo_assembly second = bvo_assemble(text, key);
    ASSERT_TRUE(second.ok) << second.error << "\n" << text;
    EXPECT_EQ(second.file, first.file) << text;
}

TEST(bvo_assembler, TheDisassemblyOfEveryOpcodeAssemblesToTheSameBytes) { expect_round_trip(every_opcode()); }

TEST(bvo_assembler, OddCodeSurvivesTheRoundTrip) {
    // These are forms that a normal script would hardly hold: an unknown opcode and a jump to
    // before the code; NaNs and a negative zero, which must keep their exact bits; strings without
    // a closing zero, with a zero inside, or with half of a two-byte character; flags with each
    // bit set; an unknown magic with an entry in the middle of an instruction; and a push (0x0800)
    // with one operand byte instead of four.
    const char* sources[] = {
        ".word 0x0777\n push 1\n jmp +3\n jmp -100\n table +1 -1\n",
        "pushf nan\n pushf -0.0\n pushf 0x7F800001\n pushf 3e9\n pushf 0.1\n",
        "pushs bytes\n pushs bytes 0x41 0x00 0x42\n text \"ソ\\\\\\t\\r\\x7F\\x81\"\n",
        "load save x flags=0xFFFF\n load local 3 #0x5 x++\n setelem int[0] save y\n setelems string[7] save z\n",
        ".magic \"BrivelObjV9\"\n.entry 3\n.function #0x1 2\n push 1\n",
        ".word 0x800\n .byte 1\n",
    };
    for (const char* s : sources) {
        SCOPED_TRACE(s);
        expect_round_trip(s);
    }
    std::vector<uint8_t> key(1024);
    // The key bytes differ from their neighbours, so scrambling and unscrambling must agree on the
    // position in the key, which a key of one repeated byte would not show.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i);
    expect_round_trip(".magic scrambled\n" + every_opcode(), key);
}

TEST(bvo_assembler, TheDisassemblerDescribesDamage) {
    // push takes 6 bytes and ret 2, so the header promises 8; cutting three from the end leaves 5.
    bvo_assembly cut = ok("push 1\n ret\n.damage truncate -3\n");
    EXPECT_NE(bvo_disassemble(cut.file).find("damaged: the code is 8 bytes, the file holds 5"), std::string::npos);
    bvo_assembly counted = ok(".damage function_count 100\n");
    EXPECT_NE(bvo_disassemble(counted.file).find("100 functions do not fit"), std::string::npos);
    // Three bytes cannot hold a header, and the answer is still a text that says so.
    EXPECT_NE(bvo_disassemble(bytes({1, 2, 3})).find("not a script object"), std::string::npos);
    bvo_assembly scrambled = bvo_assemble(".magic scrambled\n ret\n", std::vector<uint8_t>(1024, 1));
    // Without the key the code cannot be read, so the text says that the key is lacking.
    EXPECT_NE(bvo_disassemble(scrambled.file).find("without the key"), std::string::npos);
}

// Built-ins known to the engine, for the name check and the disassembler's names.
int no_op(const builtin_call&) { return 0; }
// The closing $ or % belongs to the name and goes into the checksum with it.
constexpr builtin_entry known_builtins[] = {builtin("wait", no_op), builtin("str$", no_op),
                                            builtin("sprite_xmodify_get%", no_op)};

TEST(bvo_assembler, UnknownBuiltinNamesAssembleWithAWarningNamingTheirLine) {
    bvo_assembly a = bvo_assemble("builtin wait 1\n builtin_pop wiat 1\n push builtin(str$)\n"
                                  "push builtin(nothing)\n builtin #0x12345678 0\n",
                                  {}, known_builtins);
    ASSERT_TRUE(a.ok) << a.error;
    // The call by number draws no warning although its id is not in the table either: only names
    // are checked.
    EXPECT_EQ(a.warnings, (std::vector<std::string>{"line 2: unknown built-in wiat", "line 4: unknown built-in nothing"}));
    // The unknown name keeps its id: the program reports it when the call runs.
    std::vector<uint8_t> code = code_of(a);
    // The first call fills 8 bytes and the second opcode two more, so the id of wiat is at 10 to
    // 13. The size is asserted first so that the read stays within the code.
    ASSERT_GE(code.size(), 14u);
    EXPECT_EQ(load_u32le(code.data() + 10), crc32_str("$wiat@BRIVEL_INTER"));
    // Without a table nothing is checked.
    EXPECT_TRUE(ok("builtin wiat 1\n").warnings.empty());
}

TEST(bvo_assembler, TheDisassemblerNamesKnownBuiltins) {
    bvo_assembly a = ok("builtin wait 1\n builtin_pop str$ 2\n builtin sprite_xmodify_get% 0\n builtin_pop wiat 3\n");
    std::string text = bvo_disassemble(a.file, {}, known_builtins);
    for (const char* line : {"    builtin wait 1\n", "    builtin_pop str$ 2\n", "    builtin sprite_xmodify_get% 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    char unknown[64];
    // An id that is not in the table has no name to print, so it is expected as eight hexadecimal
    // digits behind a #.
    std::snprintf(unknown, sizeof unknown, "    builtin_pop #0x%08X 3\n", crc32_str("$wiat@BRIVEL_INTER"));
    EXPECT_NE(text.find(unknown), std::string::npos) << text;
    bvo_assembly again = bvo_assemble(text, {}, known_builtins);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.file, a.file);
    // The unknown call came back as a number, and numbers are not checked, so the warning of the
    // first assembly does not return.
    EXPECT_TRUE(again.warnings.empty());
}

// The example of bvo_assembler.h, run.
class bvo_assembler_example : public vm_fixture {};

TEST_F(bvo_assembler_example, TheDocumentedExampleRuns) {
    // The handler must be a plain function pointer, so the lambda cannot capture; a static can be
    // reached without that. It takes its own copy of the text, since the argument is released once
    // the call is over.
    static std::string said;
    static constexpr builtin_entry table[] = {builtin("debugout", [](const builtin_call&) {
        said = string_text(slot_handle(*vm_top()));
        vm_push_int(0);
        return 0;
    })};
    builtin_register_table(table);
    ASSERT_NE(start(R"(
    .lines 20
    .entry start

    .function $add@GLOBAL          ; a function table entry starting here ("$add@GLOBAL" hashed)
        args int int               ; declared parameter types
        load int local -2          ; argument 1
        load int local -3          ; argument 2
        add
        ret

    start:
        line 3
        locals int                 ; local 0
        push 7
        push 35
        call $add@GLOBAL 2         ; pushes argc, calls; the result stays
        set_pop int local 0        ; local 0 = 42
    loop:
        load int local 0 x--       ; push local 0, then decrement it
        jt loop                    ; until it was 0
        pushs "done"
        builtin_pop debugout 1     ; a built-in by its script name
        ret
    )"),
              nullptr);
    EXPECT_EQ(run(), stop_yield);
    EXPECT_EQ(said, "done");
    // The loop pushes local 0 before lowering it: 42 is pushed first, and when 0 is pushed the
    // loop ends, but the local has already gone down once more, to -1.
    EXPECT_EQ(slot_int(main->stack.slots[main->frames[0].base]), -1);
}

}  // namespace
