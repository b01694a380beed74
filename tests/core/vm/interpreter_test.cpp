/*
 * Checks the bytecode interpreter by assembling short programs, running them on a headless machine
 * and looking at the stack, save variables, frames and message boxes afterwards. Many programs
 * come from tables of fragments that parameterised tests wrap in a small function and run twice,
 * once as loaded and once with common instruction sequences fused; both forms must give the same
 * value, report or fault address. The other tests write their own source for calls, returns, line
 * marks, text, bad code and exit requests. A program is loaded with start() before run() or turn()
 * executes it, and hooks and box answers are set before that execution.
 */
#include "core/vm/interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "core/vm/fusion.h"
#include "core/vm/opcodes.h"
#include "core/vm/read_marks.h"
#include "core/vm/skip_state.h"
#include "platform/os_process.h"
#include "tests/core/vm/vm_fixture.h"

namespace {

// An expected value, where type says which of the other three fields counts. I, F and S below fill
// in the matching field and leave the others at zero or null.
struct wanted {
    uint32_t type;
    int32_t i;
    float f;
    const char* s;
};
wanted I(int32_t v) { return {type_int, v, 0, nullptr}; }
wanted F(float v) { return {type_float, 0, v, nullptr}; }
wanted S(const char* v) { return {type_string, 0, 0, v}; }

void expect_value(const value_slot& v, const wanted& want) {
    // The type is checked first because the accessors below depend on it. A mismatch returns from
    // this helper only, and the calling test goes on. Values that are neither int, float nor
    // string are compared by type alone.
    ASSERT_EQ(slot_type(v), want.type);
    if (want.type == type_int) {
        EXPECT_EQ(slot_int(v), want.i);
    } else if (want.type == type_float) {
        // Compared bit by bit, so 0.0 and -0.0 count as different and a NaN matches another with
        // the same bits.
        EXPECT_EQ(std::bit_cast<uint32_t>(slot_float(v)), std::bit_cast<uint32_t>(want.f))
            << slot_float(v) << " != " << want.f;
    } else if (want.type == type_string) {
        EXPECT_STREQ(string_text(slot_handle(v)), want.s);
    }
}

// A program fragment run as the whole bottom function; `want` is the value it leaves on top, `var`,
// when set, a save variable checked afterwards, and `report` the one report the run makes, if any.
struct op_case {
    const char* name;
    const char* body;
    wanted want;
    const char* var = nullptr;
    wanted var_want = {};
    const char* report = nullptr;
};

// Arrays every case may use: arr (10 ints, element k = k), farr (4 floats, 1.5), sarr (3 strings
// "ab") and grid (3 x 4 ints).
void make_arrays() {
    // Stores an array handle as a save variable under the hash of its name, so that programs can
    // reach it as save arr and the like.
    auto put = [](const char* name, uint32_t type, uint32_t handle) {
        value_slot s{};
        slot_set_name_hash(s, crc32_str(name));
        slot_set_scope(s, scope_save);
        slot_set_object(s, type, handle);
        var_set(s, nullptr);
    };
    uint32_t arr = array_create(type_int_array, 1, 1, 10);
    for (uint32_t k = 0; k < 10; ++k) array_elements(array_find(arr, type_int_array))[k] = k;
    put("arr", type_int_array, arr);
    uint32_t farr = array_create(type_float_array, 1, 1, 4);
    // Elements are raw 32-bit words, so a float goes in as its bit pattern; assigning 1.5f
    // directly would convert it to the integer 1.
    for (uint32_t k = 0; k < 4; ++k) array_elements(array_find(farr, type_float_array))[k] = std::bit_cast<uint32_t>(1.5f);
    put("farr", type_float_array, farr);
    uint32_t sarr = array_create(type_string_array, 1, 1, 3);
    for (uint32_t k = 0; k < 3; ++k) {
        uint32_t* e = array_elements(array_find(sarr, type_string_array)) + k;
        // A new string element already holds a handle. It is released before being overwritten, or
        // that reference would not be given back.
        string_release(*e);
        *e = string_create("ab");
    }
    put("sarr", type_string_array, sarr);
    put("grid", type_int_array, array_create(type_int_array, 1, 3, 4));
}

}  // namespace

// The fixture with the arrays above and a program made from a fragment.
class interpreter_test : public vm_fixture {
protected:
    // The arrays are made after the base fixture has set up its machine. A test that calls
    // vm_fixture::SetUp() again gets a fresh machine and has to call make_arrays() itself if it
    // needs them.
    void SetUp() override {
        vm_fixture::SetUp();
        make_arrays();
    }
    // Runs code that is the word alone on a fresh machine: it must be reported as no opcode.
    void expect_undefined(uint32_t code) {
        // Callers loop over many codes within one test, so the machine is set up again here and
        // the boxes are cleared at the end. The ASSERT macros return from this helper only, which
        // is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        vm_fixture::SetUp();
        answer_retry(1);
        char source[96];
        std::snprintf(source, sizeof source, ".entry start\nstart:\n .word 0x%04X\n ret\n", code);
        ASSERT_NE(start(source), nullptr);
        run();
        char text[48];
        std::snprintf(text, sizeof text, "コード[%04X]は定義されていません", code);
        ASSERT_TRUE(boxed(text)) << std::hex << code;
        headless_clear_boxes();
    }
    void run_fragment(const char* body) {
        // The added ret runs in the bottom frame, which yields instead of going back to a caller,
        // so what the fragment pushed last is still on top for the check.
        std::string source = ".entry start\nstart:\n" + std::string(body) + "\n    ret\n";
        ASSERT_NE(start(source), nullptr);
        EXPECT_EQ(run(), stop_yield);
    }
};

// Fixes results for corners where plain C++ arithmetic would be undefined: products and sums wrap
// (0x7FFFFFFF times 2 gives -2), shift counts use their low five bits (33 shifts by 1, -1 by 31)
// and an int division by 0 multiplies by 10000 instead, so 7 becomes 70000. The float form divides
// by 0.00001, so 7.0 gives 700000.0. The right operand is pushed last. The bitwise row goes from
// 12 and 10 to 8, with or 1 to 9, with xor 15 to 6.
const op_case operator_cases[] = {
    {"int multiply", "push 6\n push 7\n mul", I(42)},
    {"multiply wraps", "push 0x7FFFFFFF\n push 2\n mul", I(-2)},
    {"divide truncates toward zero", "push -7\n push 2\n div", I(-3)},
    {"remainder has the sign of the left", "push -7\n push 2\n mod", I(-1)},
    {"divide by 0 multiplies by 10000", "push 7\n push 0\n div", I(70000)},
    {"remainder by 0 is 0", "push 7\n push 0\n mod", I(0)},
    {"INT_MIN / -1 is INT_MIN", "push 0x80000000\n push -1\n div", I(INT32_MIN)},
    {"INT_MIN % -1 is 0", "push 0x80000000\n push -1\n mod", I(0)},
    {"add wraps", "push 0x7FFFFFFF\n push 1\n add", I(INT32_MIN)},
    {"subtract", "push 3\n push 10\n sub", I(-7)},
    {"shift count modulo 32", "push 1\n push 33\n shl", I(2)},
    {"shift by -1 is by 31", "push 1\n push -1\n shl", I(INT32_MIN)},
    {"shift right is arithmetic", "push -8\n push 1\n shr", I(-4)},
    {"bitwise and, or, xor", "push 12\n push 10\n and\n push 1\n or\n push 15\n xor", I(6)},
    {"logical and", "push 2\n push 3\n land", I(1)},
    {"logical and with 0", "push 2\n push 0\n land", I(0)},
    {"logical or", "push 0\n push -5\n lor", I(1)},
    {"3 >= 3", "push 3\n push 3\n ge", I(1)},
    {"3 > 3", "push 3\n push 3\n gt", I(0)},
    {"-1 < 0 signed", "push -1\n push 0\n lt", I(1)},
    {"2 <= 1", "push 2\n push 1\n le", I(0)},
    {"equal", "push 4\n push 4\n eq", I(1)},
    {"not equal", "push 4\n push 4\n ne", I(0)},
    {"a string in an int operator counts as 0", "pushs \"x\"\n push 5\n add", I(5)},

    {"float divide by 0.0 divides by 0.00001", "pushf 7.0\n pushf 0.0\n divf", F(700000.0f)},
    {"float multiply", "pushf 1.5\n pushf 2.0\n mulf", F(3.0f)},
    {"float add takes an int by its type", "push 1\n pushf 0.5\n addf", F(1.5f)},
    {"float subtract", "pushf 0.5\n pushf 2\n subf", F(-1.5f)},
    {"3.0 >= 3.0", "pushf 3.0\n pushf 3.0\n gef", I(1)},
    {"float less", "pushf -0.5\n push 0\n ltf", I(1)},
    {"float greater", "pushf 2.5\n pushf 2.5\n gtf", I(0)},
    {"float less or equal", "pushf 2.5\n pushf 2.5\n lef", I(1)},
    {"NaN is not equal to itself", "pushf nan\n pushf nan\n eqf", I(0)},
    {"NaN differs", "pushf nan\n pushf 1\n nef", I(1)},

    {"strings compare ignoring case", "pushs \"abc\"\n pushs \"ABC\"\n eqs", I(1)},
    {"a < B", "pushs \"a\"\n pushs \"B\"\n lts", I(1)},
    {"abc >= ABC", "pushs \"abc\"\n pushs \"ABC\"\n ges", I(1)},
    {"abd > ABC", "pushs \"abd\"\n pushs \"ABC\"\n gts", I(1)},
    {"ab <= abc", "pushs \"ab\"\n pushs \"abc\"\n les", I(1)},
    {"different strings", "pushs \"ab\"\n pushs \"abc\"\n nes", I(1)},
    {"full-width letters fold", "pushs \"ａｂ\"\n pushs \"ＡＢ\"\n eqs", I(1)},
    {"Greek folds", "pushs \"αβ\"\n pushs \"ΑΒ\"\n eqs", I(1)},
    {"Cyrillic folds", "pushs \"жё\"\n pushs \"ЖЁ\"\n eqs", I(1)},
    {"a single byte orders before a double byte", "pushs \"z\"\n pushs \"ａ\"\n lts", I(1)},
    {"a trail byte 0x5C is no backslash", "pushs \"表\"\n pushs \"表\"\n eqs", I(1)},
    {"concatenate", "pushs \"ab\"\n pushs \"cd\"\n adds", S("abcd")},
    {"concatenate empty", "pushs \"\"\n pushs \"\"\n adds", S("")},
    {"arrays are equal by identity", "load int[] save arr\n load int[] save arr\n eqia", I(1)},
    {"different arrays", "load int[] save arr\n load int[] save grid\n neia", I(1)},

    {"logical not", "push 0\n lnot", I(1)},
    {"logical not of 5", "push 5\n lnot", I(0)},
    {"bitwise not", "push 0\n bnot", I(-1)},
    {"negating INT_MIN wraps", "push 0x80000000\n neg", I(INT32_MIN)},
    {"float negation flips the sign", "pushf 1.5\n negf", F(-1.5f)},
    {"the unaries without effect", "push 5\n lnotf\n plus\n plusf", I(5)},
    {"float to int truncates", "pushf -2.9\n ftoi", I(-2)},
    {"NaN to int", "pushf nan\n ftoi", I(INT32_MIN)},
    {"out of range to int", "pushf 3e9\n ftoi", I(INT32_MIN)},
    {"int to float", "push 3\n itof", F(3.0f)},
    {"a string literal", "pushs \"こんにちは\"", S("こんにちは")},
    {"pushs of exact bytes adds the missing NUL", "pushs bytes 0x41 0x42", S("AB")},
};

// Loads with steps and assignments, plain and compound. In the row with both decrements the first
// pushes 5 and leaves x at 4, the second pushes the new 3, and the sum is 8. Indices wrap both
// ways: in an array of 10, -1 is 9 and 23 is 3; in the 3 x 4 grid, -2 and 6 become 1 and 2. Some
// results depend on the target: division by 0.0 divides a float variable by 0.00001 but multiplies
// a float element by 10000, and element add-assign leaves the right operand 3, not the sum 5.
const op_case variable_cases[] = {
    {"x++ pushes the old value", "push 5\n set_pop save x\n load int save x x++", I(5), "x", I(6)},
    {"++x pushes the new value", "push 5\n set_pop save x\n load int save x ++x", I(6), "x", I(6)},
    {"x-- and --x", "push 5\n set_pop save x\n load int save x x--\n load int save x --x\n add", I(8), "x", I(3)},
    {"logical not on a loaded 0", "push 0\n set_pop save x\n load int save x not", I(1)},
    {"negation on load", "push 5\n set_pop save x\n load int save x neg", I(-5)},
    {"bitwise not on load", "push 5\n set_pop save x\n load int save x bnot", I(-6)},
    {"a float step is 1.0", "pushf 1.5\n setf_pop save f\n load float save f x++", F(1.5f), "f", F(2.5f)},
    {"float load negates", "pushf 1.5\n setf_pop save f\n load float save f neg", F(-1.5f)},
    {"a float load takes an int's bits", "push 0x3FC00000\n set_pop save x\n load float save x", F(1.5f)},
    {"a missing variable loads as its default", "load string save nothing", S(""), "nothing", S("")},
    {"the steps 5 to 7 do nothing", "push 5\n set_pop save x\n load save x flags=0x0026", I(5), "x", I(5)},

    {"assign keeps its value", "push 4\n set save x", I(4), "x", I(4)},
    {"int assign truncates a float", "pushf 2.7\n set save x", I(2), "x", I(2)},
    {"float assign converts an int", "push 3\n setf save f", F(3.0f), "f", F(3.0f)},
    {"string assign shares the string", "pushs \"hi\"\n sets save s", S("hi"), "s", S("hi")},
    {"array assign shares the array", "load int[] save arr\n setia_pop save copy\n load int[] save copy\n load int[] save arr\n eqia",
     I(1)},
    {"add-assign keeps the result", "push 2\n set_pop save x\n push 3\n addset save x", I(5), "x", I(5)},
    {"divide-assign by 0", "push 7\n set_pop save x\n push 0\n divset_pop save x\n push 1", I(1), "x", I(70000)},
    {"remainder-assign by 0", "push 7\n set_pop save x\n push 0\n modset save x", I(0), "x", I(0)},
    {"shift-left-assign modulo 32", "push 1\n set_pop save x\n push 33\n shlset save x", I(2)},
    {"shift-right-assign", "push -8\n set_pop save x\n push 1\n shrset save x", I(-4)},
    {"and, or, xor assign", "push 12\n set_pop save x\n push 10\n andset_pop save x\n push 1\n orset_pop save x\n push 15\n xorset save x",
     I(6)},
    {"multiply-assign", "push 6\n set_pop save x\n push 7\n mulset save x", I(42)},
    {"subtract-assign", "push 6\n set_pop save x\n push 7\n subset save x", I(-1)},
    {"float divide-assign by 0.0", "pushf 1.0\n setf_pop save f\n pushf 0.0\n divsetf save f", F(100000.0f), "f", F(100000.0f)},
    {"float add-assign", "pushf 1.0\n setf_pop save f\n push 2\n addsetf save f", F(3.0f)},
    {"float multiply- and subtract-assign", "pushf 1.5\n setf_pop save f\n pushf 2\n mulsetf_pop save f\n pushf 0.5\n subsetf save f",
     F(2.5f)},
    {"string add-assign", "pushs \"ab\"\n sets_pop save s\n pushs \"cd\"\n addsets save s", S("abcd"), "s", S("abcd")},
    {"string add-assign to a missing variable", "pushs \"cd\"\n addsets_pop save s2\n push 0", I(0), "s2", S("cd")},
    {"a compound store creates its variable", "push 3\n addset save fresh", I(3), "fresh", I(3)},
    {"locals", "locals int string\n push 9\n set_pop local 0\n pushs \"x\"\n sets_pop local 1\n load local 0", I(9)},
    {"a local string", "locals string\n pushs \"x\"\n sets_pop local 0\n load string local 0", S("x")},
    {"the thread scope", "push 4\n set_pop thread t\n load int thread t", I(4)},
    {"the system scope", "push 4\n set_pop system g\n load int system g", I(4)},
    // The second turn of each loop finds the variable by the hint the first one left.
    {"an int stored again over a float save variable",
     "locals int\n push 2\n set_pop int local 0\n loop: pushf 2.5\n setf_pop save x\n load int local 0\n set_pop save x\n"
     " load int local 0 --x\n jt loop\n load int save x", I(1), "x", I(1)},
    {"an int stored again over a string system variable",
     "locals int\n push 2\n set_pop int local 0\n loop: pushs \"ab\"\n sets_pop system g\n load int local 0\n"
     " set_pop system g\n load int local 0 --x\n jt loop\n load int system g", I(1)},

    {"element assign and load", "push 5\n push 3\n setelem_pop int[1] save arr\n push 3\n loadelem int[1] save arr", I(5)},
    {"index -1 is the last element", "push 7\n push -1\n setelem_pop save arr\n push 9\n loadelem int[1] save arr", I(7)},
    {"index 23 wraps to 3", "push 23\n loadelem int[1] save arr", I(3)},
    {"two indices", "push 4\n push 1\n push 2\n setelem_pop int[2] save grid\n push -2\n push 6\n loadelem int[2] save grid",
     I(4)},
    {"element add-assign keeps the right value", "push 3\n push 2\n addsetelem int[1] save arr\n push 2\n loadelem int[1] save arr\n add",
     I(8)},
    {"element multiply-assign keeps the result", "push 3\n push 2\n mulsetelem int[1] save arr", I(6)},
    {"element divide-assign by 0", "push 0\n push 2\n divsetelem_pop int[1] save arr\n push 2\n loadelem int[1] save arr", I(20000)},
    {"element remainder-assign by 0", "push 0\n push 2\n modsetelem_pop int[1] save arr\n push 2\n loadelem int[1] save arr", I(0)},
    {"element int operators", "push 1\n push 5\n shlsetelem_pop save arr\n push 3\n push 5\n orsetelem_pop save arr\n push 5\n loadelem save arr",
     I(11)},
    {"element float divide-assign by 0.0 multiplies by 10000", "pushf 0.0\n push 0\n divsetelemf float[1] save farr\n pop\n push 0\n loadelem float[1] save farr",
     F(15000.0f)},
    {"element float add-assign", "push 1\n push 1\n addsetelemf_pop float[1] save farr\n push 1\n loadelem float[1] save farr", F(2.5f)},
    {"element string assign", "pushs \"xy\"\n push 1\n setelems_pop string[1] save sarr\n push 1\n loadelem string[1] save sarr",
     S("xy")},
    {"element string add-assign leaves the new string", "pushs \"cd\"\n push 0\n addsetelems string[1] save sarr", S("abcd")},
    {"element load steps", "push 1\n loadelem int[1] save arr x++\n push 1\n loadelem int[1] save arr\n mul", I(2)},
    {"a missing array is made 1 x 1 x 1", "push 5\n push 7\n setelem_pop int[1] save newarr\n push 0\n loadelem int[1] save newarr",
     I(5), nullptr, {}, "Array : イニシャライズされていない配列を参照しました"},
};

// Jumps, tables and switches. A case instruction falls through when its test holds and jumps when
// it fails, with the case value on the left: after a switch on 5, casegt with 7 goes on because 7
// > 5, while caselt with 7 jumps. In the row with two cases, 1 does not match 2, so the jump leads
// to the second case, which leaves 200. A table index outside the range takes the last entry, so
// both 9 and -1 reach d and give 40.
const op_case control_cases[] = {
    {"jump", "push 1\n jmp over\n push 2\n over:", I(1)},
    {"jt on a non-empty string", "pushs \"a\"\n jt yes\n push 0\n jmp done\n yes:\n push 1\n done:", I(1)},
    {"jt on the empty string", "pushs \"\"\n jt yes\n push 0\n jmp done\n yes:\n push 1\n done:", I(0)},
    {"jf on 0.0", "pushf 0.0\n jf yes\n push 0\n jmp done\n yes:\n push 1\n done:", I(1)},
    {"jf on -0.0", "pushf -0.0\n jf yes\n push 0\n jmp done\n yes:\n push 1\n done:", I(1)},
    {"jt on an int", "push 2\n jt yes\n push 0\n jmp done\n yes:\n push 1\n done:", I(1)},
    {"a table jump past the end takes the last entry",
     "push 9\n table a b c d\n a: push 10\n jmp e\n b: push 20\n jmp e\n c: push 30\n jmp e\n d: push 40\n e:", I(40)},
    {"a table jump below 0 takes the last entry",
     "push -1\n table a b c d\n a: push 10\n jmp e\n b: push 20\n jmp e\n c: push 30\n jmp e\n d: push 40\n e:", I(40)},
    {"a table jump", "push 1\n table a b\n a: push 10\n jmp e\n b: push 20\n e:", I(20)},
    {"switch and case",
     "push 2\n switch s\n s: push 1\n case c1\n pop\n push 100\n jmp end\n c1: pop\n push 2\n case c2\n pop\n push 200\n jmp end\n c2: pop\n push 300\n end:",
     I(200)},
    {"a string case ignores case",
     "pushs \"Yes\"\n switch s\n s: pushs \"YES\"\n case other\n pop\n push 1\n jmp end\n other: pop\n push 0\n end:", I(1)},
    {"case ordering", "push 5\n switch s\n s: push 7\n casegt no\n push 1\n jmp end\n no: push 0\n end:", I(1)},
    {"caselt jumps unless less", "push 5\n switch s\n s: push 7\n caselt no\n push 1\n jmp end\n no: push 0\n end:", I(0)},
    {"casele and casege", "push 5\n switch s\n s: push 5\n casele no\n casege no\n push 1\n jmp end\n no: push 0\n end:", I(1)},
    {"the switch value is a thread variable", "push 5\n switch s\n s: load int thread #0x11F91FD3", I(5)},
};

// Sequences that installs fuse into one instruction, and their ways back to the plain instructions.
const op_case fused_cases[] = {
    {"a counting loop", "locals int\n loop: load int local 0\n push 5\n lt\n jf done\n load int local 0\n push 1\n add\n"
                        " set_pop int local 0\n jmp loop\n done: load int local 0", I(5)},
    {"a loop counting down", "locals int\n push 3\n set_pop int local 0\n loop: load int local 0\n push 1\n sub\n"
                             " set_pop int local 0\n load int local 0\n push 0\n gt\n jt loop\n load int local 0", I(0)},
    {"compare and jump when true", "locals int\n load int local 0\n push 0\n le\n jt yes\n push 0\n jmp done\n yes: push 1\n done:", I(1)},
    {"compare and jump, not taken", "locals int\n load int local 0\n push 0\n ge\n jf yes\n push 0\n jmp done\n yes: push 1\n done:", I(0)},
    {"equal and jump", "locals int\n load int local 0\n push 0\n eq\n jf no\n push 1\n jmp done\n no: push 0\n done:", I(1)},
    {"not equal and jump", "locals int\n load int local 0\n push 0\n ne\n jf no\n push 1\n jmp done\n no: push 0\n done:", I(0)},
    {"a local times an immediate", "locals int\n push 6\n set_pop int local 0\n load int local 0\n push 7\n mul", I(42)},
    {"a local divided by 0", "locals int\n push 6\n set_pop int local 0\n load int local 0\n push 0\n div", I(60000)},
    {"INT_MIN local / -1", "locals int\n push 0x80000000\n set_pop int local 0\n load int local 0\n push -1\n div", I(INT32_MIN)},
    {"a local modulo 0", "locals int\n push 6\n set_pop int local 0\n load int local 0\n push 0\n mod", I(0)},
    {"a local shifted by 33", "locals int\n push 1\n set_pop int local 0\n load int local 0\n push 33\n shl", I(2)},
    {"a local and, or, xor, shr, add and sub with immediates",
     "locals int\n push -8\n set_pop int local 0\n load int local 0\n push 1\n shr\n load int local 0\n push 12\n and\n add\n"
     " load int local 0\n push 3\n or\n add\n load int local 0\n push 1\n xor\n add\n load int local 0\n push 2\n add\n add\n"
     " load int local 0\n push 2\n sub\n add", I(-4 + 8 - 5 - 7 - 6 - 10)},
    {"an operator stored into a local", "locals int\n push 6\n push 7\n mul\n set_pop int local 0\n load int local 0", I(42)},
    {"every operator stored into a local",
     "locals int int\n push 100\n push 7\n div\n set_pop int local 0\n push 100\n push 7\n mod\n set_pop int local 1\n"
     " load int local 0\n load int local 1\n sub\n set_pop int local 0\n push 12\n push 10\n and\n set_pop int local 1\n"
     " load int local 0\n load int local 1\n or\n set_pop int local 0\n push 1\n push 33\n shl\n set_pop int local 1\n"
     " load int local 0\n load int local 1\n xor\n set_pop int local 0\n push -64\n push 2\n shr\n set_pop int local 1\n"
     " load int local 0\n load int local 1\n add\n set_pop int local 0\n load int local 0", I(-2)},
    // An int operator adds a float's bits and keeps its type; the int store truncates it.
    {"a float operand goes the plain way", "locals int\n pushf 1.5\n push 2\n add\n set_pop int local 0\n load int local 0", I(1)},
    {"a string in the store's local goes the plain way",
     "locals string\n push 1\n push 2\n add\n set_pop int local 0\n load int local 0", I(3)},
    {"a float local goes the plain way", "locals float\n pushf 2.5\n setf_pop local 0\n load float local 0\n push 1\n add",
     F(std::bit_cast<float>(0x40200001u))},
    {"immediates applied to the top", "push 100\n push 3\n add\n push 5\n sub\n push 2\n mul\n push 0\n div\n push 7\n"
                                      " mod\n push 12\n or\n push 10\n and\n push 3\n xor\n push 33\n shl\n push 1\n shr", I(11)},
    {"an immediate added to a float's bits keeps its type", "pushf 1.5\n push 2\n add", F(std::bit_cast<float>(0x3FC00002u))},
    {"an immediate on a string goes the plain way", "pushs \"ab\"\n push 2\n add", I(2)},
    {"a local stored into a local, a save and a system variable",
     "locals int int\n push 3\n set_pop int local 0\n loop: load int local 0\n set_pop int local 1\n load int local 0\n"
     " set_pop save x\n load int local 0\n set_pop system g\n load int local 0 --x\n jt loop\n load int local 1\n"
     " load int save x\n add\n load int system g\n add", I(3), "x", I(1)},
    {"a local stored over a string variable goes the plain way",
     "locals int\n push 2\n set_pop int local 0\n loop: pushs \"ab\"\n sets_pop save x\n load int local 0\n set_pop save x\n"
     " load int local 0 --x\n jt loop\n load int save x", I(1), "x", I(1)},
    {"a jump into a fused sequence runs its rest", "locals int\n push 9\n jmp mid\n load int local 0\n mid: push 1\n add\n"
                                                   " set_pop int local 0\n load int local 0", I(10)},
    {"two string locals joined into a third",
     "locals string string string\n pushs \"ab\"\n sets_pop local 0\n pushs \"cd\"\n sets_pop local 1\n"
     " load string local 0\n load string local 1\n adds\n sets_pop local 2\n load string local 2", S("abcd")},
    {"a string local extended by itself",
     "locals string\n pushs \"ab\"\n sets_pop local 0\n load string local 0\n load string local 0\n adds\n sets_pop local 0\n"
     " load string local 0\n load string local 0\n adds\n sets_pop local 0\n load string local 0", S("abababab")},
    {"a number in a string local goes the plain way",
     "locals int string\n load string local 0\n load string local 1\n adds\n sets_pop local 1\n load string local 1", S(""),
     nullptr, {}, "発見した変数のタイプが違うエラー"},
    {"a local loaded and returned", "locals int\n push 4\n set_pop int local 0\n load int local 0", I(4)},
    {"a local, then another with an immediate", "locals int int\n push 5\n set_pop int local 0\n push 7\n"
                                                " set_pop int local 1\n load int local 0\n load int local 1\n push 3\n mul\n sub", I(-16)},
    {"a second load of the entry the first pushed goes the plain way",
     "locals int\n push 4\n set_pop int local 0\n load int local 0\n load int local 1\n push 1\n add\n add", I(9)},
    {"a call with a local minus an immediate, into a function that returns an operator",
     "locals int\n push 9\n set_pop int local 0\n load int local 0\n push 1\n sub\n call $square@T 1\n ret\n"
     ".function $square@T\n args int\n load int local -2\n load int local -2\n mul", I(64)},
    {"an operator on strings before a return goes the plain way", "pushs \"ab\"\n pushs \"c\"\n mul", I(0)},
};

// A case table's fixture: every case runs on code as installs fuse it and on code run as loaded.
template <class table_case>
class fusion_cases_test : public interpreter_test, public testing::WithParamInterface<std::tuple<table_case, bool>> {
protected:
    // Fusion happens when code is installed, so the flag has to be set before the test body loads
    // its program; changing it after the load would leave that code as it was.
    void SetUp() override {
        interpreter_test::SetUp();
        vm_code_fusion = std::get<1>(this->GetParam());
    }
    // The flag is global, so it is switched on again here; otherwise a case that ran plain would
    // turn fusion off for the tests after it.
    void TearDown() override {
        vm_code_fusion = true;
        interpreter_test::TearDown();
    }
};

class operator_cases_test : public fusion_cases_test<op_case> {};

TEST_P(operator_cases_test, LeavesItsValue) {
    const op_case& c = std::get<0>(GetParam());
    // A development run: every report shows a box, answered with Retry.
    answer_retry(c.report ? 4 : 0);
    // Development mode is set for cases without a report too, so that an unexpected report shows
    // up as a box instead of passing silently.
    run_mode = 0;
    run_fragment(c.body);
    expect_value(top(), c.want);
    if (c.var) {
        const value_slot* v = save_var_checked(c.var);
        if (v) expect_value(*v, c.var_want);
    }
    if (c.report) {
        EXPECT_TRUE(boxed(c.report));
    } else {
        // The message text is built only when the check fails, that is when the list is not empty,
        // which makes front() valid.
        EXPECT_TRUE(headless_boxes().empty()) << headless_boxes().front().text;
    }
}

// gtest accepts only letters, digits and underscores in a parameter name, so other characters are
// replaced. Names that differ just in punctuation can then coincide, and the index keeps them
// distinct. The cast is needed because isalnum is undefined for negative char values other than
// EOF.
std::string case_name(const testing::TestParamInfo<std::tuple<op_case, bool>>& info) {
    std::string n;
    for (const char* p = std::get<0>(info.param).name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n + "_" + std::to_string(info.index) + (std::get<1>(info.param) ? "_fused" : "_plain");
}

// Combine pairs each row with false and true, so a table of n rows gives 2n tests, and the flag
// reaches the fixture as the second tuple element.
INSTANTIATE_TEST_SUITE_P(operators, operator_cases_test, testing::Combine(testing::ValuesIn(operator_cases), testing::Bool()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(variables, operator_cases_test, testing::Combine(testing::ValuesIn(variable_cases), testing::Bool()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(control, operator_cases_test, testing::Combine(testing::ValuesIn(control_cases), testing::Bool()),
                         case_name);
// These rows run plain as well, against the same expected value, so a fused form that strays from
// the plain instructions shows as one failure of the pair.
INSTANTIATE_TEST_SUITE_P(fused, operator_cases_test, testing::Combine(testing::ValuesIn(fused_cases), testing::Bool()),
                         case_name);

// --- Fusion at install.

// What the code looks like after its install: how many opcode words were fused, and whether every
// word of the original view is the word the file holds.
struct install_view {
    // Counts entries in the range's fused list, not the instructions they cover: a loop step of
    // load, push, add and store counts once.
    std::size_t fused = 0;
    bool original_intact = false;
};

class fusion_test : public interpreter_test {
protected:
    // Loads the fragment and compares the installed code with the object file it came from. If
    // loading or reading fails, the returned view has original_intact false, so a check of that
    // field fails.
    install_view install(const char* body) {
        std::string source = ".entry start\nstart:\n" + std::string(body) + "\n    ret\n";
        script_object* o = load(source);
        std::optional<script_object_file> file = script_object_read(last.file);
        if (!o || !file) return {};
        const code_range& r = *o->code;
        // A length that differs from the file's settles the answer before any word is read, and
        // also keeps the loop below inside the file's bytes.
        install_view v{r.fused.size(), file->code.size() == r.size};
        // Steps by one byte, not two, so words that begin at odd offsets are compared too,
        // including those that straddle an opcode and its operand. The file holds words low byte
        // first: the bytes 0x34 0x12 read as 0x1234.
        for (uint32_t k = 0; v.original_intact && k + 2 <= r.size; ++k)
            v.original_intact = code_original_u16(r, k) == uint16_t(file->code[k] | file->code[k + 1] << 8);
        return v;
    }
};

TEST_F(fusion_test, CommonSequencesAreFusedAndTheOriginalWordsStayReadable) {
    install_view v = install("locals int\n loop: load int local 0\n push 5\n lt\n jf done\n load int local 0\n push 1\n add\n"
                             " set_pop int local 0\n jmp loop\n done: load int local 0");
    EXPECT_EQ(v.fused, 4u);  // the compare and jump, the step, the jump back, the load and return
    EXPECT_TRUE(v.original_intact);
    v = install("push 6\n push 7\n mul\n push 5\n mod");
    EXPECT_EQ(v.fused, 2u);  // each immediate with its operator
    EXPECT_TRUE(v.original_intact);
    v = install("locals int\n load int local 0\n load int local 0\n push 2\n mul\n call $f@T 1\n load int local 0\n"
                " push 1\n sub\n call_pop $f@T 1\n add");
    EXPECT_EQ(v.fused, 3u);  // the two loads and immediate, the argument and its call, the operator and return
    EXPECT_TRUE(v.original_intact);
    // A jump that leaves the code stays a plain one, which faults where it is taken.
    EXPECT_EQ(install("locals int\n load int local 0\n push 1\n lt\n jf +500").fused, 0u);
    EXPECT_EQ(install("jmp -500").fused, 0u);
    // The load and the ret that install() appends fuse in the first program above, but stay plain
    // when the flag is off during the install. The flag is put back as soon as that install is
    // done.
    vm_code_fusion = false;
    v = install("locals int\n load int local 0");
    vm_code_fusion = true;
    EXPECT_EQ(v.fused, 0u);
    EXPECT_TRUE(v.original_intact);
}

// Both bodies contain the load, push, add and store that fuse elsewhere. One word that does not
// decode, or one jump that lands inside an instruction, is enough to leave the whole code unfused,
// because it can then no longer be split into instructions with certainty.
TEST_F(fusion_test, CodeThatIsNotPlainlyInstructionsRunsAsLoaded) {
    struct {
        const char* name;
        const char* body;
    } const cases[] = {
        {"a word that is no opcode", "locals int\n load int local 0\n push 1\n add\n set_pop int local 0\n .word 0xFFFD"},
        {"a jump into an operand", "locals int\n jmp +2\n load int local 0\n push 1\n add\n set_pop int local 0"},
    };
    for (const auto& c : cases) {
        install_view v = install(c.body);
        EXPECT_EQ(v.fused, 0u) << c.name;
        EXPECT_TRUE(v.original_intact) << c.name;
    }
}

TEST_F(fusion_test, AFusedCodeInTheFileIsNoOpcode) {
    // An operand that holds one is just an operand.
    EXPECT_EQ(install("locals int\n load int local 0\n push 1\n add\n set_pop int local 0\n push 0xFE30"
                      "\n pop").fused, 1u);
    for (uint32_t code = 0xFE00; code < 0xFF00; ++code) {
        // fused_head_opcode returns a code that is not a fused one unchanged, so such values are
        // passed over. The rest have a meaning in installed code but must be reported as undefined
        // when a file holds them.
        if (fused_head_opcode(uint16_t(code)) == code) continue;
        ASSERT_NO_FATAL_FAILURE(expect_undefined(code));
    }
}

// --- Messages of the interpreter.

TEST_F(interpreter_test, ALoadOfAnotherTypeIsReportedAndPushesTheFlagWordsDefault) {
    // The load asks for a string but finds an int: it pushes the empty string, the default of the
    // type asked for, and leaves x as it was.
    answer_retry(1);
    run_fragment("push 5\n set_pop save x\n load string save x");
    expect_value(top(), S(""));
    EXPECT_TRUE(boxed("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？"));
    expect_value(*save_var("x"), I(5));
}

TEST_F(interpreter_test, AStringLoadedAsAnIntIsNeverTakenForANumber) {
    answer_retry(1);
    // The x++ step is dropped together with the load: 0 is pushed, and s keeps its text instead of
    // having its handle counted up as a number.
    run_fragment("pushs \"abc\"\n sets_pop save s\n load int save s x++");
    expect_value(top(), I(0));
    expect_value(*save_var("s"), S("abc"));
}

TEST_F(interpreter_test, AnElementOfAMissingArrayIsReportedAndTheArrayMade) {
    answer_retry(1);
    run_fragment("push 0\n loadelem int[1] save nothing");
    expect_value(top(), I(0));
    EXPECT_TRUE(boxed("Array : イニシャライズされていない配列を参照しました"));
    const value_slot* v = save_var("nothing");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(slot_type(*v), type_int_array);
    const array_object* a = slot_array(*v);
    ASSERT_NE(a, nullptr);
    // The three sizes multiply to 1, so the array made on the spot has a single element, the one
    // the load has read.
    EXPECT_EQ(a->dim_outer * a->dim_middle * a->dim_inner, 1u);
}

TEST_F(interpreter_test, AnUnknownOpcodeIsReportedAndTheNextWordRuns) {
    answer_retry(1);
    // Just the two bytes of the unknown word are skipped, so the push right after it is decoded
    // correctly and leaves 3.
    run_fragment(".word 0x0777\n push 3");
    expect_value(top(), I(3));
    EXPECT_TRUE(boxed("コード[0777]は定義されていません"));
}

TEST_F(interpreter_test, APackagedRunIsSilent) {
    // Holds two things that show a box in a development run, an unknown word and a load of the
    // wrong type. Without answer_retry() or a change of run mode, no box may appear.
    run_fragment(".word 0x0777\n push 5\n set_pop save x\n load string save x");
    EXPECT_TRUE(headless_boxes().empty());
}

// --- Calls and returns.

TEST_F(interpreter_test, ACallPassesArgumentsFirstOnTopAndKeepsItsResult) {
    ASSERT_NE(start(R"(
        .entry start
        .function $sub@T
            args int int
            load int local -2        ; argument 1
            load int local -3        ; argument 2
            sub
            ret
        start:
            push 3                   ; argument 2
            push 10                  ; argument 1
            call $sub@T 2
            push 100
            call_pop $sub@T 1        ; too few arguments would report; packaged run: silent
            ret
    )"),
              nullptr);
    // The first call computes 10 - 3 = 7, as argument 1 lies at -2, just below the count at -1,
    // and argument 2 at -3. The second call has one argument for two parameters and discards its
    // result, so sp is up by one in the end.
    uint32_t before = sp();
    EXPECT_EQ(run(), stop_yield);
    expect_value(top(), I(7));
    EXPECT_EQ(sp(), before + 1);  // the discarded call left nothing
}

// The single argument 5 is not kept for the first parameter: both get defaults, 0 and an empty
// string. The function therefore builds its text from the bar alone, finds its int equal to 0 and
// appends zero.
TEST_F(interpreter_test, TooFewArgumentsAreReportedAndAllParametersGetDefaults) {
    answer_retry(1);
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            args int string
            load string local -3
            pushs "|"
            adds
            load int local -2
            push 0
            eq
            jt zero
            pushs "nonzero"
            adds
            ret
        zero:
            pushs "zero"
            adds
            ret
        start:
            push 5
            call $f@T 1
            ret
    )"),
              nullptr);
    run();
    expect_value(top(), S("|zero"));
    EXPECT_TRUE(boxed("関数のパラメータが不足しています。"));
}

// The arguments are int 1, int 2 and float 1.0 for parameters int, string and float, so the second
// is wrong, and the message counts from 1. The function still runs and returns its first argument.
TEST_F(interpreter_test, AnArgumentOfAnotherTypeIsReportedWithItsPosition) {
    answer_retry(1);
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            args int string float
            load int local -2
            ret
        start:
            pushf 1.0
            push 2
            push 1
            call $f@T 3
            ret
    )"),
              nullptr);
    run();
    expect_value(top(), I(1));
    EXPECT_TRUE(boxed("関数のパラメータが(3個中、2番目)間違っています。"));
    EXPECT_EQ(headless_boxes().size(), 1u);
}

// A call site taken again finds its function in its cache and makes the argument check itself where
// the arguments pass it: every turn reports as the check's own would, fused or plain.
struct call_case {
    const char* name;
    const char* params;     // the callee's argument check
    const char* arguments;  // pushed before the call, the last first
    int argc;
    const char* report;     // shown at each of the two calls, or null
};

// The first turn of a row's program resolves and checks the callee, and the second meets the
// filled cache. The rows with a computed argument put an operator right before the call, where it
// can fuse with it. Local 0 is 2 and then 1, so adding 1 passes 3 and then 2, and subtracting 1
// passes 1 and then 0.
const call_case call_cases[] = {
    {"matching arguments", "int string", "pushs \"a\"\n push 1", 2, nullptr},
    {"more arguments than parameters", "int", "push 2\n push 1", 2, nullptr},
    {"too few arguments", "int string", "push 1", 1, "関数のパラメータが不足しています。"},
    {"an argument of another type", "int string", "push 2\n push 1", 2, "関数のパラメータが(2個中、2番目)間違っています。"},
    {"an argument computed from a local", "int", "load int local 0\n push 1\n add", 1, nullptr},
    {"a computed argument of another type", "string", "load int local 0\n push 1\n sub", 1,
     "関数のパラメータが(1個中、1番目)間違っています。"},
};

class call_cases_test : public fusion_cases_test<call_case> {};

TEST_P(call_cases_test, ASecondCallChecksAsTheFirst) {
    const call_case& c = std::get<0>(GetParam());
    // One answer for each of the two turns, as a reporting case shows its box both times.
    answer_retry(2);
    // Local 0 counts the turns: it starts at 2, --x leaves 1 and jumps back, then leaves 0 and
    // falls out. The callee's 7 is discarded by the pop form, so the 5 on top comes from the code
    // after the loop.
    std::string source = std::string(".entry start\n.function $f@T\n args ") + c.params +
                         "\n push 7\n ret\nstart:\n locals int\n push 2\n set_pop int local 0\nloop:\n " + c.arguments +
                         "\n call_pop $f@T " + std::to_string(c.argc) + "\n load int local 0 --x\n jt loop\n push 5\n ret\n";
    ASSERT_NE(start(source), nullptr);
    EXPECT_EQ(run(), stop_yield);
    expect_value(top(), I(5));
    ASSERT_EQ(headless_boxes().size(), c.report ? 2u : 0u);
    if (c.report) {
        EXPECT_TRUE(boxed(c.report));
    }
}

// A case's name in letters, digits and "_", and whether it ran fused.
template <class table_case>
std::string fused_case_name(const testing::TestParamInfo<std::tuple<table_case, bool>>& info) {
    std::string n;
    for (const char* p = std::get<0>(info.param).name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    // No index is added here, so names within a table must remain distinct once punctuation has
    // turned into underscores.
    return n + (std::get<1>(info.param) ? "_fused" : "_plain");
}

INSTANTIATE_TEST_SUITE_P(calls, call_cases_test, testing::Combine(testing::ValuesIn(call_cases), testing::Bool()),
                         fused_case_name<call_case>);

TEST_F(interpreter_test, ACallResolvesItsFunctionOnceAndKeepsTheAddressInTheCode) {
    script_object* o = start(R"(
        .entry start
        .function $f@T
            push 1
            ret
        start:
        the_call:
            call $f@T 0
            ret
    )");
    ASSERT_NE(o, nullptr);
    uint32_t f = lookup_function(crc32_str("$f@T"));
    // The call is a 2-byte opcode, the 4-byte hash of the name and then the 4-byte cache, so the
    // cache begins 6 bytes after the label.
    uint32_t cache_at = last.label("the_call") + 6;
    // Puts the address together from the code bytes, low byte first. It reads the code anew at
    // each use, so it sees what the run has written there.
    auto cache = [&] {
        const uint8_t* p = o->code->bytes.data() + cache_at;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    EXPECT_EQ(cache(), 0u);
    run();
    EXPECT_EQ(cache(), f);
    // The table no longer leads there; the cached call still does.
    o->functions[0].name_hash = 0;
    // The finished run left the frame on its ret and the thread asking to end. Both are set back
    // by hand so that the same code, filled cache included, runs again.
    main->frames[0].ip = script_entry_address(o);
    main->state = thread_running;
    run();
    expect_value(top(), I(1));
}

TEST_F(interpreter_test, ACacheIntoARetiredVersionIsResolvedAgain) {
    ASSERT_NE(load(".function $f@LIB\n push 1\n ret\n", "lib"), nullptr);
    script_object* o = start(".entry start\nstart:\n call $f@LIB 0\n ret\n");
    ASSERT_NE(o, nullptr);
    run();
    expect_value(top(), I(1));
    // Kept to tell the old version from the new one; it is also the address that the caller's
    // cache holds when the library is replaced.
    uint32_t old_f = lookup_function(crc32_str("$f@LIB"));
    // The library is read again: its old code is retired but stays readable.
    ASSERT_NE(load(".function $f@LIB\n push 2\n ret\n", "lib"), nullptr);
    EXPECT_NE(lookup_function(crc32_str("$f@LIB")), old_f);
    ASSERT_NE(code_locate(old_f), nullptr);
    EXPECT_TRUE(code_locate(old_f)->retired);
    // On this second run the cached address lies in retired code, so the call looks the name up
    // again and reaches the function that pushes 2. Following the cache regardless would give 1.
    main->frames[0].ip = script_entry_address(o);
    main->state = thread_running;
    run();
    expect_value(top(), I(2));
}

TEST_F(interpreter_test, AReturnFromTheBottomFrameYieldsAndParksOnTheReturn) {
    ASSERT_NE(start(".entry start\nstart:\n push 1\n the_ret:\n ret\n"), nullptr);
    // The ret does not move past itself: with no caller to go back to, ip stays on it and the
    // state records the request to end.
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->state, thread_end_requested);
    EXPECT_EQ(main->frames[0].ip, address("the_ret"));
    // Parked: it returns again at once, and stays.
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->state, thread_end_requested);
    EXPECT_EQ(main->frames[0].ip, address("the_ret"));
}

TEST_F(interpreter_test, ReturnsMoveThreadStatesOn) {
    ASSERT_NE(start(".entry start\nstart:\n ret\n"), nullptr);
    struct {
        int32_t from, to;
    } moves[] = {{thread_running, thread_end_requested},
                 {thread_hooks_running, thread_ended},
                 {thread_restarted, thread_dead}};
    for (auto m : moves) {
        // The row before left the frame on its ret, so the entry address is set again; the state
        // it starts with then decides what the return does.
        main->frames[0].ip = script_entry_address(script_object_find("TEST.BVO"));
        main->state = m.from;
        if (m.to == thread_dead) {
            // A dead main thread ends the run and its record is freed.
            EXPECT_EQ(turn(), stop_end);
            EXPECT_EQ(thread_find(0), nullptr);
            // The record is gone, so the pointer is dropped rather than left dangling in the
            // fixture. This row has to be the last one, since the lines above write through main.
            main = nullptr;
        } else {
            EXPECT_EQ(turn(), stop_yield);
            EXPECT_EQ(main->state, m.to);
        }
    }
}

// The first ret of the function goes to the hook instead of the caller, and the hook's own ret
// completes the return. The result is therefore 3, the hook's top entry, not the 1 pushed before
// the first ret.
TEST_F(interpreter_test, AReturnHookRunsWhenItsFunctionReturns) {
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            onreturn hook
            push 1
            ret
        hook:
            push 2
            set_pop save hooked
            push 3
            ret
        start:
            call $f@T 0
            ret
    )"),
              nullptr);
    run();
    expect_value(*save_var("hooked"), I(2));
    expect_value(top(), I(3));
    EXPECT_EQ(main->depth, 0);
}

TEST_F(interpreter_test, AFrameWhoseIpIsZeroReturnsAtOnceAndSoDoItsCallers) {
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            push 5
            builtin_pop test_wait_once 0
            push 6
            ret
        start:
            call $f@T 0
            push 7
            ret
    )"),
              nullptr);
    // Returning 1 stops the turn at the call, while the function's frame is still open with 5 on
    // its stack.
    static constexpr builtin_entry table[] = {builtin("test_wait_once", [](const builtin_call&) { return 1; })};
    builtin_register_table(table);
    EXPECT_EQ(turn(), stop_rerun);
    ASSERT_EQ(main->depth, 1);
    // Unwound as the main loop does it: the callee returns its top entry (5) at once.
    main->frames[1].ip = 0;
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->depth, 0);
    expect_value(top(), I(7));
    // The 7 lies on top and the callee's result directly below it, which shows that the caller
    // went on after the call and that push 6 did not run.
    EXPECT_EQ(slot_int(main->stack.slots[sp() - 2]), 5);
}

TEST_F(interpreter_test, TheFrameLimitEndsTheProgram) {
    // The function and start share one address, so the call enters itself without end. At the
    // frame limit the program shows its box and exits, which arrives here as a headless_exit with
    // code -1.
    ASSERT_NE(start(".entry start\n.function $f@T\nstart:\n call $f@T 0\n ret\n"), nullptr);
    try {
        turn();
        FAIL() << "the recursion did not end the program";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_TRUE(boxed("スタックオーバーフロー : ネストが深すぎます"));
}

// --- Click targets, breaks, lines and text.

TEST_F(interpreter_test, AClickTargetIsTakenAtOnceWhenItsClickIsPending) {
    const char* source = ".entry start\nstart:\n ondecide t\n push 1\n jmp e\n t:\n push 2\n e:\n ret\n";
    ASSERT_NE(start(source), nullptr);
    // With no click pending, ondecide merely stores the address of t and the code goes on to push
    // 1.
    run();
    expect_value(top(), I(1));
    EXPECT_EQ(main->frames[0].on_decide, address("t"));

    vm_fixture::SetUp();
    ASSERT_NE(start(source), nullptr);
    // A stamp other than zero stands for a click that came before the target was set. The
    // instruction then jumps to t at once and uses up both the stamp and the target, so 2 is
    // pushed.
    main->stamp_decide = 0x1234;
    main->frames[0].wait_deadline = 99;
    run();
    expect_value(top(), I(2));
    EXPECT_EQ(main->frames[0].on_decide, 0u);
    EXPECT_EQ(main->stamp_decide, 0u);
}

TEST_F(interpreter_test, AllThreeTargetsTakeTheirPendingClicksInOrder) {
    ASSERT_NE(start(".entry start\nstart:\n onclick t\n push 1\n jmp e\n t:\n push 2\n e:\n ret\n"), nullptr);
    // onclick sets all three targets, but just the skip click is pending. It takes the jump and
    // clears its own target and stamp, while the decide and cancel targets stay set at t.
    main->stamp_skip = 5;
    run();
    expect_value(top(), I(2));
    EXPECT_EQ(main->frames[0].on_skip, 0u);
    EXPECT_EQ(main->frames[0].on_decide, address("t"));
    EXPECT_EQ(main->frames[0].on_cancel, address("t"));
    EXPECT_EQ(main->stamp_skip, 0u);
}

TEST_F(interpreter_test, ClearClickAndSkipAndCancelTargets) {
    // All three targets are set before clearclick and no click is pending, so the zeros afterwards
    // come from that instruction.
    ASSERT_NE(start(".entry start\nstart:\n onskip a\n oncancel b\n a:\n b:\n ondecide c\n clearclick\n c:\n ret\n"), nullptr);
    run();
    EXPECT_EQ(main->frames[0].on_skip, 0u);
    EXPECT_EQ(main->frames[0].on_cancel, 0u);
    EXPECT_EQ(main->frames[0].on_decide, 0u);
}

// The function's frame has no break target, so the search goes on to its caller, where out lies
// beyond the call. Control continues there, and the target is used up: break_target is 0 and 2 is
// on top.
TEST_F(interpreter_test, ABreakJumpsTheNearestFrameWhoseTargetLiesAhead) {
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            break                 ; no target here: the caller's lies ahead
            push 5
            ret
        start:
        behind:
            setbreak out
            call $f@T 0
            push 1
            ret
        out:
            push 2
            ret
    )"),
              nullptr);
    run();
    expect_value(top(), I(2));
    EXPECT_EQ(main->frames[0].break_target, 0u);
}

TEST_F(interpreter_test, ABreakWithoutATargetAheadDoesNothing) {
    ASSERT_NE(start(".entry start\nstart:\n back:\n push 1\n jt skip\n setbreak back\n skip:\n break\n push 3\n ret\n"),
              nullptr);
    run();
    expect_value(top(), I(3));
}

namespace line_record {
// Filled by the line hooks, which capture nothing and so need a place outside the test to write
// to. The contents outlive a test, so each user clears them first.
std::vector<int> read_flags;
std::vector<int> debugger_lines;
}  // namespace line_record

TEST_F(interpreter_test, TheLineOpcodeMarksLinesOfTheMainThreadAndCallsItsHooks) {
    using namespace line_record;
    read_flags.clear();
    debugger_lines.clear();
    // The debugger's step comes last: it sees the skip module's flag as the line left it.
    line_hooks.debugger_line = [](int32_t line) {
        debugger_lines.push_back(line);
        read_flags.push_back(is_line_read());
    };
    script_object* o = start(".lines 10\n.entry start\nstart:\n line 3\n line 4\n line 3\n ret\n");
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->marks, nullptr);
    run();
    EXPECT_EQ(main->frames[0].line, 3);
    EXPECT_EQ(main->frames[0].marks_kind, call_frame::marks_state::record);
    EXPECT_EQ(o->marks->marks.bitmap[0], 0x18);
    EXPECT_EQ(read_flags, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(debugger_lines, (std::vector<int>{3, 4, 3}));

    // Another thread's lines mark nothing; a skip-to-script name elsewhere sets the flag.
    read_flags.clear();
    // The bitmap is wiped so that a mark made by the second thread would show. The flag is lowered
    // too, so the 1 seen on all three lines comes from the skip target, which names a different
    // script.
    o->marks->marks.bitmap[0] = 0;
    skip_state.line_already_read = 0;
    skip_state.skip_to_script = "ELSEWHERE.BVO";
    thread* other = thread_alloc(-1);
    other->frames[0].ip = script_entry_address(o);
    set_current_thread(other);
    vm_run();
    EXPECT_EQ(read_flags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(o->marks->marks.bitmap[0], 0);
}

TEST_F(interpreter_test, TheMainThreadMarksLinesWithoutAnyLineHook) {
    script_object* o = start(".lines 10\n.entry start\nstart:\n line 9\n ret\n");
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->marks, nullptr);
    run();
    EXPECT_EQ(o->marks->marks.bitmap[1], 0x02);
}

TEST_F(interpreter_test, AScriptWithoutReadMarksClearsTheFlagInTheBottomFrameOnly) {
    std::vector<int>& flags = line_record::read_flags;
    flags.clear();
    // Each line is seen with the flag it left, then the flag is set again for the next one.
    line_hooks.debugger_line = [](int32_t) {
        line_record::read_flags.push_back(is_line_read());
        mark_line_read();
    };
    ASSERT_NE(start(".entry start\n.function $f@T\n line 2\n ret\nstart:\n line 1\n call $f@T 0\n ret\n"), nullptr);
    run();
    EXPECT_EQ(flags, (std::vector<int>{0, 1}));
    EXPECT_EQ(main->frames[0].marks_kind, call_frame::marks_state::none);
}

namespace text_record {
std::vector<std::string> calls;
int steps_left = 0;
}  // namespace text_record

TEST_F(interpreter_test, TheTextOpcodesCallTheMessageEngine) {
    using namespace text_record;
    calls.clear();
    steps_left = 2;
    text_hooks.add_text = [](const char* bytes, uint16_t n) { calls.push_back("text " + std::string(bytes, n)); };
    text_hooks.control_escape = [](const char* bytes, uint16_t n) {
        calls.push_back("escape " + std::string(bytes, n));
        vm_pop();  // the escape takes its value
    };
    // Two more lines to go: the step moves the code back onto itself and the turn ends.
    text_hooks.message_step = [](uint32_t length) {
        calls.push_back("step");
        // The counter is tested before it is lowered: 2 and 1 repeat the instruction, 0 lets it
        // finish. Taking length off ip puts the code back on the msg instruction, and returning 1
        // ends the turn, so the program needs three turns.
        if (steps_left-- == 0) return 0;
        current_frame->ip -= length;
        return 1;
    };
    ASSERT_NE(start(".entry start\nstart:\n text \"はい\"\n push 1\n escape \"s\"\n msg\n push 9\n ret\n"), nullptr);
    uint32_t bottom = sp();
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->state, thread_end_requested);
    // The lengths handed to the hooks include the closing NUL, hence the extra character on both
    // texts.
    EXPECT_EQ(calls, (std::vector<std::string>{std::string("text はい") + '\0', std::string("escape s") + '\0', "step",
                                               "step", "step"}));
    // The escape has taken the 1, so 9 is the single entry the program leaves.
    EXPECT_EQ(sp(), bottom + 1);
    expect_value(top(), I(9));
}

TEST_F(interpreter_test, ReadCodeI16ReadsAnInlineOperand) {
    static int16_t got[2];
    static constexpr builtin_entry table[] = {builtin("test_inline", [](const builtin_call&) {
        // Each read takes the next word after the call and moves ip past it. Were the two words
        // not consumed, the interpreter would go on to run them as opcodes.
        got[0] = read_code_i16();
        got[1] = read_code_i16();
        vm_push_int(0);
        return 0;
    })};
    builtin_register_table(table);
    ASSERT_NE(start(".entry start\nstart:\n builtin_pop test_inline 0\n .word -3 0x1234\n push 1\n ret\n"), nullptr);
    run();
    EXPECT_EQ(got[0], -3);
    EXPECT_EQ(got[1], 0x1234);
    expect_value(top(), I(1));
}

// --- Bad code: every fault reports the instruction's address and abandons the function.

struct fault_case {
    const char* name;
    const char* body;  // "bad:" marks the faulting instruction
};

// Programs whose marked instruction cannot be carried out because a target, slot, count, type or
// length does not fit. In some fused rows the mark sits inside a sequence, such as the store after
// push 2 and add: the reported address has to be that instruction's own, not the start of the
// fused one. The rows that double a string begin with 2 bytes, so 24 doublings give 32 MiB and the
// 25th would need 64 MiB; their loop count of 26 is enough to get there.
const fault_case fault_cases[] = {
    {"a jump out of the code", "bad: jmp +1000"},
    {"a jump before the code", "bad: jmp -1000"},
    {"a conditional jump out of the code", "push 1\n bad: jt +500"},
    {"a case jump out of the code", "push 1\n switch s\n s: push 2\n bad: case +500"},
    {"a table entry out of the code", "push 0\n bad: table +9999"},
    {"a table of no entries", "push 0\n bad: .word 0x850 0"},
    {"a click target out of the code", "bad: ondecide -100"},
    {"a break target out of the code", "bad: setbreak +5000"},
    {"a return hook out of the code", "bad: onreturn +5000"},
    {"a local beyond the frame", "bad: load int local 5"},
    {"a local below the frame", "bad: load int local -5"},
    {"a store into its own value", "push 1\n bad: set_pop int local 0"},
    {"an element store into its own index", "locals int[]\n push 1\n push 0\n bad: setelem_pop int[1] local 1"},
    {"an instruction cut by the end of the code", "bad: .word 0x800\n .byte 1"},  // the ret makes 3 bytes
    {"a text longer than the code", "bad: .word 0x801 500"},
    {"too few stack entries", "bad: add"},
    {"popping an empty frame", "bad: pop"},
    {"a negative argument count", "bad: builtin_pop #0x1 -1"},
    {"more built-in arguments than the frame holds", "bad: builtin_pop #0x1 5"},
    {"more call arguments than the frame holds", "bad: call $x@T 9"},
    {"a type byte above 5", "bad: locals 6"},
    {"a flag-word type above 5", "bad: load save x flags=0x0720"},
    {"a scope above 3", "bad: load save x flags=0x00A0"},
    {"a string element store into a number array", "pushs \"a\"\n push 0\n bad: setelems_pop int[1] save arr"},
    {"an element of array type", "push 0\n bad: loadelem save arr flags=0x0B20"},
    // A string doubled 26 times would pass the longest length at the 25th doubling.
    {"a concatenation past the longest string",
     "locals int\n push 26\n set_pop int local 0\n pushs \"ab\"\n sets save s\n"
     "loop: load string save s\n bad: adds\n sets save s\n load int local 0 --x\n jt loop"},
    {"a string add-assign past the longest string",
     "locals int\n push 26\n set_pop int local 0\n pushs \"ab\"\n sets save s\n"
     "loop: bad: addsets save s\n load int local 0 --x\n jt loop"},
    {"a fused compare whose jump leaves the code", "locals int\n load int local 0\n push 1\n lt\n bad: jf +500"},
    {"a fused load of a local beyond the frame", "bad: load int local 3\n push 1\n add\n set_pop int local 0"},
    {"a fused store beyond the frame", "push 1\n push 2\n add\n bad: set_pop int local 3"},
    {"a fused operator without operands", "bad: add\n set_pop int local 0"},
    {"a fused immediate with nothing below it", "push 1\n bad: add"},
    {"a fused second load of a local beyond the frame", "locals int\n load int local 0\n bad: load int local 5\n push 1\n add"},
    {"a fused call with more arguments than the frame holds", "locals int\n load int local 0\n push 1\n add\n bad: call $x@T 9"},
    {"a fused store of a local beyond the frame", "locals int\n load int local 0\n bad: set_pop int local 1"},
    {"a fused concatenation past the longest string",
     "locals int string\n push 26\n set_pop int local 0\n pushs \"ab\"\n sets_pop local 1\n"
     "loop: load string local 1\n load string local 1\n bad: adds\n sets_pop local 1\n load int local 0 --x\n jt loop"},
    {"a string element add-assign past the longest string",
     "locals int\n push 26\n set_pop int local 0\n"
     "loop: push 0\n loadelem string[1] save sarr\n push 0\n bad: addsetelems string[1] save sarr\n pop\n"
     " load int local 0 --x\n jt loop"},
};

class fault_cases_test : public fusion_cases_test<fault_case> {};

TEST_P(fault_cases_test, ReportsAndAbandonsTheFunction) {
    answer_retry(1);
    std::string source = std::string(".entry start\nstart:\n") + std::get<0>(GetParam()).body + "\n    ret\n";
    ASSERT_NE(start(source), nullptr);
    EXPECT_EQ(turn(), stop_yield);
    char text[64];
    // The message carries the marked instruction's address as 8 hex digits, so the same text is
    // expected whether the code ran plain or fused.
    std::snprintf(text, sizeof text, "コード位置[%08X]の命令を実行できません", address("bad"));
    EXPECT_TRUE(boxed(text)) << (headless_boxes().empty() ? "no box" : headless_boxes().back().text);
    EXPECT_EQ(headless_boxes().size(), 1u);
    // An ip of 0 marks the frame as abandoned. The single box above shows that the fault was
    // reported once and that the code after it did not run on into another.
    EXPECT_EQ(main->frames[0].ip, 0u);
    // Its next turn returns from the abandoned function.
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->state, thread_end_requested);
}

INSTANTIATE_TEST_SUITE_P(faults, fault_cases_test, testing::Combine(testing::ValuesIn(fault_cases), testing::Bool()),
                         fused_case_name<fault_case>);

TEST_F(interpreter_test, CodeThatRunsOffItsEndFaultsAtTheEnd) {
    answer_retry(1);
    // No ret follows the push, so ip ends up at start + size, one past the last byte, and that is
    // the address reported.
    script_object* o = start(".entry start\nstart:\n push 1\n");
    ASSERT_NE(o, nullptr);
    turn();
    char text[64];
    std::snprintf(text, sizeof text, "コード位置[%08X]", o->code->start + o->code->size);
    EXPECT_TRUE(boxed(text));
}

TEST_F(interpreter_test, AnIpInNoCodeFaults) {
    answer_retry(1);
    main->frames[0].ip = 0x00000123;
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_TRUE(boxed("コード位置[00000123]"));
    EXPECT_EQ(main->frames[0].ip, 0u);
}

TEST_F(interpreter_test, AFaultInAFunctionLetsItsCallerGoOn) {
    answer_retry(1);
    ASSERT_NE(start(R"(
        .entry start
        .function $f@T
            push 5
            jmp -9999
        start:
            call $f@T 0
            push 1
            add
            ret
    )"),
              nullptr);
    // The first turn ends inside the function, at the jump that cannot be taken, with its frame
    // still in place. The second returns 5 from it, and the caller adds 1 to get 6.
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->depth, 1);
    EXPECT_EQ(turn(), stop_yield);
    EXPECT_EQ(main->depth, 0);
    expect_value(top(), I(6));  // the abandoned function's top entry stands as its result
}

// --- An exit request (SIGINT, SIGTERM) ends a turn at its next backward jump or call, so that the
// main loop reaches its message pump even while a script loops without waiting.

struct exit_poll_case {
    const char* name;
    const char* source;  // "stop:" marks where the turn ends; a finished run sets save done to 5
    int depth;           // the frame depth at the stop
};

// The loops are long but finite: if a request were missed, the program would finish and set done
// instead of hanging the test. In the recursive row the request is noticed when the first call is
// made, so the turn ends with frame 1 entered and standing on its first instruction, which is why
// the depth is 1.
const exit_poll_case exit_poll_cases[] = {
    {"a conditional jump back",
     ".entry start\nstart:\n locals int\n push 1000\n set_pop int local 0\n"
     "stop: load int local 0 --x\n jt stop\n push 5\n set_pop save done\n ret\n",
     0},
    {"a jump back",
     ".entry start\nstart:\n locals int\n push 1000\n set_pop int local 0\n"
     "stop: load int local 0 --x\n jf out\n jmp stop\n out: push 5\n set_pop save done\n ret\n",
     0},
    {"a recursive call",
     ".entry start\n.function $f@T\nstop: load save n --x\n jf out\n call_pop $f@T 0\n out: push 0\n ret\n"
     "start:\n push 100\n set_pop save n\n call_pop $f@T 0\n push 5\n set_pop save done\n ret\n",
     1},
};

TEST_F(interpreter_test, AnExitRequestEndsATurnThatNeverWaitsAtItsNextJumpBackOrCall) {
    for (const exit_poll_case& c : exit_poll_cases) {
        SCOPED_TRACE(c.name);
        vm_fixture::SetUp();
        ASSERT_NE(start(c.source), nullptr);
        // The request is raised before the turn starts, so the program meets it at its first jump
        // back or call.
        os_exit_signal_pending.store(true);
        EXPECT_EQ(turn(), stop_yield);
        EXPECT_EQ(save_var("done"), nullptr) << "the loop ran to its end";
        EXPECT_EQ(main->depth, c.depth);
        EXPECT_EQ(main->frames[main->depth].ip, address("stop"));
        // Once the message pump has taken the request, the script runs on where it stood.
        EXPECT_TRUE(os_exit_request_take());
        // Taking the request has also cleared it; with the request still pending this turn would
        // stop again at the next jump back or call.
        EXPECT_EQ(turn(), stop_yield);
        ASSERT_NE(save_var("done"), nullptr);
        EXPECT_EQ(slot_int(*save_var("done")), 5);
    }
}

// --- The opcode table and the interpreter agree.

TEST_F(interpreter_test, EveryOpcodeOfTheTableRunsWithTheOperandWidthTheTableGives) {
    // The marker is the proof: an instruction that consumed more or fewer operand bytes than the
    // table says would leave ip off the next instruction, and push 77 and its store would not run
    // as written.
    for (const opcode_info& o : opcode_list()) {
        // A ret would end the program before the marker is set.
        if (o.code == op::ret) continue;
        SCOPED_TRACE(std::string(o.mnemonic));
        vm_fixture::SetUp();
        make_arrays();
        // A development run, so that an opcode that reached the unknown-opcode case would be seen.
        answer_retry(8);
        headless_clear_boxes();
        char line[64];
        std::snprintf(line, sizeof line, " .word 0x%04X\n", unsigned(o.code));
        std::string operands;
        // Operands are chosen so that the instruction can complete: counts of 0, one table entry
        // with offset 0, a function that exists together with an empty cache. Layouts of fixed
        // size are filled with zero bytes.
        switch (o.layout) {
        case operand_layout::types:
        case operand_layout::bytes: operands = " .word 0\n"; break;
        case operand_layout::table: operands = " .word 1\n .dword 0\n"; break;
        case operand_layout::call: operands = " .dword crc(\"$f@T\") 0\n .word 0\n"; break;
        case operand_layout::var:
            // The string element stores fault on a variable of another type, so they need a flag
            // word that asks for a string element.
            if (o.code == op::setelems || o.code == op::setelems_pop || o.code == op::addsetelems ||
                o.code == op::addsetelems_pop)
                operands = " .word 0x0A00\n .dword 0\n .word 0\n";  // a string element, system scope
            else
                operands = " .byte 0 0 0 0 0 0 0 0\n";
            break;
        default:
            for (uint32_t k = 0; k < *operand_fixed_size(o.layout); ++k) operands += " .byte 0\n";
        }
        std::string source = ".entry start\n.function $f@T\n push 1\n ret\nstart:\n push 0\n push 0\n push 0\n push 0\n" +
                             std::string(line) + operands + " push 77\n set_pop save marker\n ret\n";
        ASSERT_NE(start(source), nullptr);
        run();
        const value_slot* marker = save_var("marker");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(slot_int(*marker), 77);
        EXPECT_EQ(main->state, thread_end_requested);
        // Other reports are allowed here, for instance about an array that does not exist; text
        // beginning like this belongs to the message for an undefined opcode.
        EXPECT_FALSE(boxed("コード["));
    }
}

TEST_F(interpreter_test, EveryOtherCodeIsReportedAsUndefined) {
    // Goes through 0 to 0x8FF and skips the codes the table knows; the fused codes from 0xFE00 up
    // are covered by a test above.
    for (uint32_t code = 0; code < 0x900; ++code) {
        if (opcode_find(uint16_t(code))) continue;
        ASSERT_NO_FATAL_FAILURE(expect_undefined(code));
    }
}

TEST_F(interpreter_test, AFrameInRetiredCodeRunsOnInTheOldCode) {
    static constexpr builtin_entry table[] = {builtin("test_wait_once", [](const builtin_call&) {
        // The deadline field serves as a mark of the first visit: on the first call it is set and
        // 1 asks for the call to be run again, on the second it is cleared and the built-in
        // finishes.
        if (current_frame->wait_deadline == 0) {
            current_frame->wait_deadline = -1;
            return 1;
        }
        current_frame->wait_deadline = 0;
        vm_push_int(0);
        return 0;
    })};
    builtin_register_table(table);
    ASSERT_NE(load(".function $f@LIB\n builtin_pop test_wait_once 0\n push 1\n ret\n", "lib"), nullptr);
    script_object* o = start(".entry start\nstart:\n call $f@LIB 0\n push 10\n add\n ret\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(turn(), stop_rerun);
    // Read again while a frame waits in it: the frame finishes in the old code.
    ASSERT_NE(load(".function $f@LIB\n push 2\n ret\n", "lib"), nullptr);
    // The waiting frame still points into the replaced code, now marked retired but still present.
    // It resumes there and returns 1, and 1 + 10 = 11; the new version would have given 12.
    EXPECT_TRUE(code_locate(main->frames[1].ip)->retired);
    EXPECT_EQ(turn(), stop_yield);
    expect_value(top(), I(11));
}
