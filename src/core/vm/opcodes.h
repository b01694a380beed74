// The opcodes of the script bytecode, as data.
//
// An instruction is a little-endian 16-bit opcode followed by its operands, with no alignment:
//
//   layout    operand bytes
//   none      -
//   u32       u32 value
//   f32       IEEE single, 4 bytes
//   i16       i16 value
//   rel       i32 offset, counted from the address right after the field
//   var       u16 flag word, u32 name hash, i16 index hint            (8 bytes)
//   types     u16 n, then n type bytes (value_slot type codes)
//   bytes     u16 n, then n bytes
//   call      u32 function hash, u32 address cache, i16 argc          (10 bytes)
//   builtin   u32 built-in id, i16 argc                               (6 bytes)
//   table     i16 n, then n x i32, each counted from the end of its own entry
//
// Variable flag word:
//   bits 0-2   step on load: 0 none, 1 ++x, 2 --x, 3 x++, 4 x-- (5 to 7 act as none)
//   bits 3-4   unary operator on the loaded value: 0 none, 1 negation, 2 logical not, 3 bitwise not
//   bits 5-7   scope: 0 system, 1 save, 2 thread, 3 local
//   bits 8-10  type (0 int ... 5 string array); in element opcodes the element type (array = type + 3)
//   bits 11-15 number of array indices in element opcodes (1 to 3; 0 acts as 1, more than 3 as 3)
//
// opcode_table (below) lists every opcode with its mnemonic, operand layout, stack effect and
// control flow. The interpreter, the disassembler, the assembler in tools/ and the development aids
// all take operand widths from it, so none of them can disagree about an instruction's length.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// "l" is the entry below the top (left operand), "r" the top (right operand). Store opcodes have a
// keep form, which leaves the value of the expression on the stack, and a discard form (_pop) at
// keep + 0x60, which removes it.
enum class op : uint16_t {
    mul = 0x100,    // l := l * r (int)
    mulf = 0x101,   // l := l * r (float)
    div = 0x108,    // l := l / r (int; by 0: l * 10000)
    divf = 0x109,   // l := l / r (float; by 0.0: l / 0.00001)
    mod = 0x110,    // l := l % r (int; by 0: 0)
    add = 0x118,    // l := l + r (int)
    addf = 0x119,   // l := l + r (float)
    adds = 0x11A,   // l := l .. r (string concatenation)
    sub = 0x120,    // l := l - r (int)
    subf = 0x121,   // l := l - r (float)
    shr = 0x128,    // l := l >> (r mod 32), arithmetic
    shl = 0x130,    // l := l << (r mod 32)
    le = 0x138,     // l := l <= r (int)
    lef = 0x139,    // l := l <= r (float)
    les = 0x13A,    // l := l <= r (strings, ignoring case)
    lt = 0x140,     // l := l < r
    ltf = 0x141,
    lts = 0x142,
    ge = 0x148,     // l := l >= r
    gef = 0x149,
    ges = 0x14A,
    gt = 0x150,     // l := l > r
    gtf = 0x151,
    gts = 0x152,
    eq = 0x158,     // l := l == r (int)
    eqf = 0x159,    // (float)
    eqs = 0x15A,    // (strings, ignoring case)
    eqia = 0x15B,   // (int arrays: the same object)
    eqfa = 0x15C,   // (float arrays)
    eqsa = 0x15D,   // (string arrays)
    ne = 0x160,     // l := l != r, forms as eq
    nef = 0x161,
    nes = 0x162,
    neia = 0x163,
    nefa = 0x164,
    nesa = 0x165,
    xor_ = 0x168,   // l := l ^ r
    land = 0x170,   // l := l && r (both always evaluated)
    lor = 0x178,    // l := l || r
    and_ = 0x180,   // l := l & r
    or_ = 0x188,    // l := l | r

    lnot = 0x190,   // r := !r
    lnotf = 0x191,  // no effect
    bnot = 0x198,   // r := ~r
    neg = 0x1A0,    // r := -r (int)
    negf = 0x1A1,   // r := -r (float: sign bit flipped)
    plus = 0x1A8,   // no effect
    plusf = 0x1A9,  // no effect

    set = 0x1B0,      // var := r (int; a float r is truncated first)
    setf = 0x1B1,     // var := r (float; an int r is converted first)
    sets = 0x1B2,     // var := r (string, shared)
    setia = 0x1B3,    // var := r (int array, shared)
    setfa = 0x1B4,    // var := r (float array, shared)
    setsa = 0x1B5,    // var := r (string array, shared)
    mulset = 0x1B8,   // var := var * r; r := var
    mulsetf = 0x1B9,
    divset = 0x1C0,   // var := var / r
    divsetf = 0x1C1,
    modset = 0x1C8,   // var := var % r
    addset = 0x1D0,   // var := var + r
    addsetf = 0x1D1,
    addsets = 0x1D2,  // var := var .. r; the new string replaces r
    subset = 0x1D8,   // var := var - r
    subsetf = 0x1D9,
    shlset = 0x1E0,   // var := var << r
    shrset = 0x1E8,   // var := var >> r
    andset = 0x1F0,   // var := var & r
    xorset = 0x1F8,   // var := var ^ r
    orset = 0x200,    // var := var | r
    set_pop = 0x210,  // discard forms of the above
    setf_pop = 0x211,
    sets_pop = 0x212,
    setia_pop = 0x213,
    setfa_pop = 0x214,
    setsa_pop = 0x215,
    mulset_pop = 0x218,
    mulsetf_pop = 0x219,
    divset_pop = 0x220,
    divsetf_pop = 0x221,
    modset_pop = 0x228,
    addset_pop = 0x230,
    addsetf_pop = 0x231,
    addsets_pop = 0x232,
    subset_pop = 0x238,
    subsetf_pop = 0x239,
    shlset_pop = 0x240,
    shrset_pop = 0x248,
    andset_pop = 0x250,
    xorset_pop = 0x258,
    orset_pop = 0x260,

    // Element stores: the stack holds the value and, above it, the indices (the last index on top).
    // The keep form leaves the right value (int mulsetelem: the result; addsetelems: the new string).
    setelem = 0x270,       // elem := r
    setelemf = 0x271,
    setelems = 0x272,
    mulsetelem = 0x278,    // elem := elem * r
    mulsetelemf = 0x279,
    divsetelem = 0x280,    // elem := elem / r (int by 0: elem * 10000)
    divsetelemf = 0x281,   // (float by 0.0: elem * 10000.0)
    modsetelem = 0x288,
    addsetelem = 0x290,
    addsetelemf = 0x291,
    addsetelems = 0x292,
    subsetelem = 0x298,
    subsetelemf = 0x299,
    shlsetelem = 0x2A0,
    shrsetelem = 0x2A8,
    andsetelem = 0x2B0,
    xorsetelem = 0x2B8,
    orsetelem = 0x2C0,
    setelem_pop = 0x2D0,   // discard forms of the above
    setelemf_pop = 0x2D1,
    setelems_pop = 0x2D2,
    mulsetelem_pop = 0x2D8,
    mulsetelemf_pop = 0x2D9,
    divsetelem_pop = 0x2E0,
    divsetelemf_pop = 0x2E1,
    modsetelem_pop = 0x2E8,
    addsetelem_pop = 0x2F0,
    addsetelemf_pop = 0x2F1,
    addsetelems_pop = 0x2F2,
    subsetelem_pop = 0x2F8,
    subsetelemf_pop = 0x2F9,
    shlsetelem_pop = 0x300,
    shrsetelem_pop = 0x308,
    andsetelem_pop = 0x310,
    xorsetelem_pop = 0x318,
    orsetelem_pop = 0x320,

    push = 0x800,        // push the u32 as an int
    pushs = 0x801,       // push a new string of the n operand bytes (the NUL included)
    load = 0x802,        // push a variable (step and unary operator of the flag word applied)
    pushf = 0x803,       // push the float
    call = 0x80F,        // call a script function; its result stays
    call_pop = 0x810,    // call a script function, drop its result
    locals = 0x829,      // push a default value of each listed type
    ret = 0x82B,         // return from the function
    jmp = 0x82C,         // jump
    jt = 0x82D,          // pop; jump when true (int != 0, float != 0.0, non-empty string)
    jf = 0x82E,          // pop; jump when false
    pop = 0x82F,         // pop with release
    switch_ = 0x830,     // pop into the switch value; jump
    case_ = 0x831,       // jump when r differs from the switch value; r stays
    casegt = 0x832,      // jump unless r > switch value; r stays
    caselt = 0x833,      // jump unless r < switch value
    builtin = 0x834,     // call a built-in; its result stays
    builtin_pop = 0x835, // call a built-in, drop its result
    args = 0x836,        // check the arguments against the declared types
    loadelem = 0x837,    // push an array element (indices popped)
    casele = 0x838,      // jump unless r <= switch value
    casege = 0x839,      // jump unless r >= switch value
    line = 0x83A,        // the current source line (read marks, skipping, debugger)
    ondecide = 0x83B,    // decide click target; taken at once when a decide click is pending
    onskip = 0x83C,      // skip-button click target
    oncancel = 0x83D,    // cancel click target
    ftoi = 0x83E,        // r := int(r), truncated (NaN and out of range: 0x80000000)
    itof = 0x83F,        // r := float(r)
    text = 0x840,        // append literal text to the pending message
    msg = 0x841,         // run the message step
    escape = 0x842,      // a control escape (its values come from the stack)
    onclick = 0x843,     // all three click targets
    clearclick = 0x844,  // clear the three click targets
    setbreak = 0x845,    // break target
    break_ = 0x846,      // jump to the nearest break target that lies ahead
    onreturn = 0x847,    // return hook: code run when the function returns
    table = 0x850,       // pop k; jump by entry k (k out of range: the last entry)
};

enum class operand_layout : uint8_t { none, u32, f32, i16, rel, var, types, bytes, call, builtin, table };

// How an instruction passes control on.
enum class op_flow : uint8_t {
    next,     // to the next instruction
    jump,     // always to its target
    branch,   // to its target or the next instruction
    target,   // to the next instruction; its rel operand records a code target for later
    table,    // to one of its table's targets
    call,     // into a script function, back to the next instruction
    builtin,  // to the next instruction, or the same one again when the built-in waits
    ret,      // out of the function
};

// Stack effects that depend on the operands (argc, the index count, the number of types).
constexpr int8_t stack_varies = -1;

struct opcode_info {
    op code;
    std::string_view mnemonic;
    operand_layout layout;
    int8_t pops;    // entries taken, or stack_varies
    int8_t pushes;  // entries left, or stack_varies
    op_flow flow;
};

// Every opcode, by ascending code: code, mnemonic, operand layout, entries taken, entries left, flow.
inline constexpr opcode_info opcode_table[] = {
    {op::mul, "mul", operand_layout::none, 2, 1, op_flow::next},
    {op::mulf, "mulf", operand_layout::none, 2, 1, op_flow::next},
    {op::div, "div", operand_layout::none, 2, 1, op_flow::next},
    {op::divf, "divf", operand_layout::none, 2, 1, op_flow::next},
    {op::mod, "mod", operand_layout::none, 2, 1, op_flow::next},
    {op::add, "add", operand_layout::none, 2, 1, op_flow::next},
    {op::addf, "addf", operand_layout::none, 2, 1, op_flow::next},
    {op::adds, "adds", operand_layout::none, 2, 1, op_flow::next},
    {op::sub, "sub", operand_layout::none, 2, 1, op_flow::next},
    {op::subf, "subf", operand_layout::none, 2, 1, op_flow::next},
    {op::shr, "shr", operand_layout::none, 2, 1, op_flow::next},
    {op::shl, "shl", operand_layout::none, 2, 1, op_flow::next},
    {op::le, "le", operand_layout::none, 2, 1, op_flow::next},
    {op::lef, "lef", operand_layout::none, 2, 1, op_flow::next},
    {op::les, "les", operand_layout::none, 2, 1, op_flow::next},
    {op::lt, "lt", operand_layout::none, 2, 1, op_flow::next},
    {op::ltf, "ltf", operand_layout::none, 2, 1, op_flow::next},
    {op::lts, "lts", operand_layout::none, 2, 1, op_flow::next},
    {op::ge, "ge", operand_layout::none, 2, 1, op_flow::next},
    {op::gef, "gef", operand_layout::none, 2, 1, op_flow::next},
    {op::ges, "ges", operand_layout::none, 2, 1, op_flow::next},
    {op::gt, "gt", operand_layout::none, 2, 1, op_flow::next},
    {op::gtf, "gtf", operand_layout::none, 2, 1, op_flow::next},
    {op::gts, "gts", operand_layout::none, 2, 1, op_flow::next},
    {op::eq, "eq", operand_layout::none, 2, 1, op_flow::next},
    {op::eqf, "eqf", operand_layout::none, 2, 1, op_flow::next},
    {op::eqs, "eqs", operand_layout::none, 2, 1, op_flow::next},
    {op::eqia, "eqia", operand_layout::none, 2, 1, op_flow::next},
    {op::eqfa, "eqfa", operand_layout::none, 2, 1, op_flow::next},
    {op::eqsa, "eqsa", operand_layout::none, 2, 1, op_flow::next},
    {op::ne, "ne", operand_layout::none, 2, 1, op_flow::next},
    {op::nef, "nef", operand_layout::none, 2, 1, op_flow::next},
    {op::nes, "nes", operand_layout::none, 2, 1, op_flow::next},
    {op::neia, "neia", operand_layout::none, 2, 1, op_flow::next},
    {op::nefa, "nefa", operand_layout::none, 2, 1, op_flow::next},
    {op::nesa, "nesa", operand_layout::none, 2, 1, op_flow::next},
    {op::xor_, "xor", operand_layout::none, 2, 1, op_flow::next},
    {op::land, "land", operand_layout::none, 2, 1, op_flow::next},
    {op::lor, "lor", operand_layout::none, 2, 1, op_flow::next},
    {op::and_, "and", operand_layout::none, 2, 1, op_flow::next},
    {op::or_, "or", operand_layout::none, 2, 1, op_flow::next},
    {op::lnot, "lnot", operand_layout::none, 1, 1, op_flow::next},
    {op::lnotf, "lnotf", operand_layout::none, 1, 1, op_flow::next},
    {op::bnot, "bnot", operand_layout::none, 1, 1, op_flow::next},
    {op::neg, "neg", operand_layout::none, 1, 1, op_flow::next},
    {op::negf, "negf", operand_layout::none, 1, 1, op_flow::next},
    {op::plus, "plus", operand_layout::none, 1, 1, op_flow::next},
    {op::plusf, "plusf", operand_layout::none, 1, 1, op_flow::next},
    {op::set, "set", operand_layout::var, 1, 1, op_flow::next},
    {op::setf, "setf", operand_layout::var, 1, 1, op_flow::next},
    {op::sets, "sets", operand_layout::var, 1, 1, op_flow::next},
    {op::setia, "setia", operand_layout::var, 1, 1, op_flow::next},
    {op::setfa, "setfa", operand_layout::var, 1, 1, op_flow::next},
    {op::setsa, "setsa", operand_layout::var, 1, 1, op_flow::next},
    {op::mulset, "mulset", operand_layout::var, 1, 1, op_flow::next},
    {op::mulsetf, "mulsetf", operand_layout::var, 1, 1, op_flow::next},
    {op::divset, "divset", operand_layout::var, 1, 1, op_flow::next},
    {op::divsetf, "divsetf", operand_layout::var, 1, 1, op_flow::next},
    {op::modset, "modset", operand_layout::var, 1, 1, op_flow::next},
    {op::addset, "addset", operand_layout::var, 1, 1, op_flow::next},
    {op::addsetf, "addsetf", operand_layout::var, 1, 1, op_flow::next},
    {op::addsets, "addsets", operand_layout::var, 1, 1, op_flow::next},
    {op::subset, "subset", operand_layout::var, 1, 1, op_flow::next},
    {op::subsetf, "subsetf", operand_layout::var, 1, 1, op_flow::next},
    {op::shlset, "shlset", operand_layout::var, 1, 1, op_flow::next},
    {op::shrset, "shrset", operand_layout::var, 1, 1, op_flow::next},
    {op::andset, "andset", operand_layout::var, 1, 1, op_flow::next},
    {op::xorset, "xorset", operand_layout::var, 1, 1, op_flow::next},
    {op::orset, "orset", operand_layout::var, 1, 1, op_flow::next},
    {op::set_pop, "set_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::setf_pop, "setf_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::sets_pop, "sets_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::setia_pop, "setia_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::setfa_pop, "setfa_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::setsa_pop, "setsa_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::mulset_pop, "mulset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::mulsetf_pop, "mulsetf_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::divset_pop, "divset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::divsetf_pop, "divsetf_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::modset_pop, "modset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::addset_pop, "addset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::addsetf_pop, "addsetf_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::addsets_pop, "addsets_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::subset_pop, "subset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::subsetf_pop, "subsetf_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::shlset_pop, "shlset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::shrset_pop, "shrset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::andset_pop, "andset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::xorset_pop, "xorset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::orset_pop, "orset_pop", operand_layout::var, 1, 0, op_flow::next},
    {op::setelem, "setelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::setelemf, "setelemf", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::setelems, "setelems", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::mulsetelem, "mulsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::mulsetelemf, "mulsetelemf", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::divsetelem, "divsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::divsetelemf, "divsetelemf", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::modsetelem, "modsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::addsetelem, "addsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::addsetelemf, "addsetelemf", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::addsetelems, "addsetelems", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::subsetelem, "subsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::subsetelemf, "subsetelemf", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::shlsetelem, "shlsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::shrsetelem, "shrsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::andsetelem, "andsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::xorsetelem, "xorsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::orsetelem, "orsetelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::setelem_pop, "setelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::setelemf_pop, "setelemf_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::setelems_pop, "setelems_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::mulsetelem_pop, "mulsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::mulsetelemf_pop, "mulsetelemf_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::divsetelem_pop, "divsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::divsetelemf_pop, "divsetelemf_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::modsetelem_pop, "modsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::addsetelem_pop, "addsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::addsetelemf_pop, "addsetelemf_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::addsetelems_pop, "addsetelems_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::subsetelem_pop, "subsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::subsetelemf_pop, "subsetelemf_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::shlsetelem_pop, "shlsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::shrsetelem_pop, "shrsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::andsetelem_pop, "andsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::xorsetelem_pop, "xorsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::orsetelem_pop, "orsetelem_pop", operand_layout::var, stack_varies, 0, op_flow::next},
    {op::push, "push", operand_layout::u32, 0, 1, op_flow::next},
    {op::pushs, "pushs", operand_layout::bytes, 0, 1, op_flow::next},
    {op::load, "load", operand_layout::var, 0, 1, op_flow::next},
    {op::pushf, "pushf", operand_layout::f32, 0, 1, op_flow::next},
    {op::call, "call", operand_layout::call, stack_varies, 1, op_flow::call},
    {op::call_pop, "call_pop", operand_layout::call, stack_varies, 0, op_flow::call},
    {op::locals, "locals", operand_layout::types, 0, stack_varies, op_flow::next},
    {op::ret, "ret", operand_layout::none, stack_varies, stack_varies, op_flow::ret},
    {op::jmp, "jmp", operand_layout::rel, 0, 0, op_flow::jump},
    {op::jt, "jt", operand_layout::rel, 1, 0, op_flow::branch},
    {op::jf, "jf", operand_layout::rel, 1, 0, op_flow::branch},
    {op::pop, "pop", operand_layout::none, 1, 0, op_flow::next},
    {op::switch_, "switch", operand_layout::rel, 1, 0, op_flow::jump},
    {op::case_, "case", operand_layout::rel, 1, 1, op_flow::branch},
    {op::casegt, "casegt", operand_layout::rel, 1, 1, op_flow::branch},
    {op::caselt, "caselt", operand_layout::rel, 1, 1, op_flow::branch},
    {op::builtin, "builtin", operand_layout::builtin, stack_varies, 1, op_flow::builtin},
    {op::builtin_pop, "builtin_pop", operand_layout::builtin, stack_varies, 0, op_flow::builtin},
    {op::args, "args", operand_layout::types, stack_varies, stack_varies, op_flow::next},
    {op::loadelem, "loadelem", operand_layout::var, stack_varies, 1, op_flow::next},
    {op::casele, "casele", operand_layout::rel, 1, 1, op_flow::branch},
    {op::casege, "casege", operand_layout::rel, 1, 1, op_flow::branch},
    {op::line, "line", operand_layout::i16, 0, 0, op_flow::next},
    {op::ondecide, "ondecide", operand_layout::rel, 0, 0, op_flow::target},
    {op::onskip, "onskip", operand_layout::rel, 0, 0, op_flow::target},
    {op::oncancel, "oncancel", operand_layout::rel, 0, 0, op_flow::target},
    {op::ftoi, "ftoi", operand_layout::none, 1, 1, op_flow::next},
    {op::itof, "itof", operand_layout::none, 1, 1, op_flow::next},
    {op::text, "text", operand_layout::bytes, 0, 0, op_flow::next},
    {op::msg, "msg", operand_layout::none, 0, 0, op_flow::builtin},
    {op::escape, "escape", operand_layout::bytes, stack_varies, 0, op_flow::next},
    {op::onclick, "onclick", operand_layout::rel, 0, 0, op_flow::target},
    {op::clearclick, "clearclick", operand_layout::none, 0, 0, op_flow::next},
    {op::setbreak, "setbreak", operand_layout::rel, 0, 0, op_flow::target},
    {op::break_, "break", operand_layout::none, 0, 0, op_flow::next},
    {op::onreturn, "onreturn", operand_layout::rel, 0, 0, op_flow::target},
    {op::table, "table", operand_layout::table, 1, 0, op_flow::table},
};

namespace opcode_checks {
constexpr bool codes_ascend() {
    for (std::size_t i = 1; i < std::size(opcode_table); ++i)
        if (uint16_t(opcode_table[i - 1].code) >= uint16_t(opcode_table[i].code)) return false;
    return true;
}
static_assert(codes_ascend(), "opcode_table must list each code once, ascending");

constexpr bool mnemonics_unique() {
    for (std::size_t i = 0; i < std::size(opcode_table); ++i)
        for (std::size_t j = i + 1; j < std::size(opcode_table); ++j)
            if (opcode_table[i].mnemonic == opcode_table[j].mnemonic) return false;
    return true;
}
static_assert(mnemonics_unique(), "every mnemonic names one opcode");

// Discard forms of the stores sit at keep + 0x60, with the same layout.
constexpr bool discard_forms_pair() {
    for (const opcode_info& o : opcode_table) {
        uint16_t c = uint16_t(o.code);
        bool keep_store = (c >= 0x1B0 && c <= 0x200) || (c >= 0x270 && c <= 0x2C0);
        if (!keep_store) continue;
        bool found = false;
        for (const opcode_info& d : opcode_table)
            if (uint16_t(d.code) == c + 0x60 && d.layout == o.layout && d.pushes == 0 &&
                d.mnemonic.size() == o.mnemonic.size() + 4 && d.mnemonic.substr(0, o.mnemonic.size()) == o.mnemonic)
                found = true;
        if (!found) return false;
    }
    return true;
}
static_assert(discard_forms_pair(), "each keep store has its _pop form at code + 0x60");

}  // namespace opcode_checks

constexpr uint16_t opcode_highest = uint16_t(opcode_table[std::size(opcode_table) - 1].code);
constexpr uint8_t opcode_no_slot = 0xFF;
static_assert(std::size(opcode_table) < opcode_no_slot);

// Code -> position in opcode_table (opcode_no_slot for none), for every code up to the highest.
inline constexpr std::array<uint8_t, opcode_highest + 1> opcode_slots = [] {
    std::array<uint8_t, opcode_highest + 1> index{};
    index.fill(opcode_no_slot);
    for (std::size_t i = 0; i < std::size(opcode_table); ++i) index[uint16_t(opcode_table[i].code)] = uint8_t(i);
    return index;
}();

// The position of an opcode in opcode_table (opcode_no_slot for a code that is none): the interpreter
// switches on it.
constexpr uint8_t opcode_slot(uint16_t code) { return code <= opcode_highest ? opcode_slots[code] : opcode_no_slot; }
constexpr uint8_t opcode_slot(op code) { return opcode_slot(uint16_t(code)); }

// Every opcode, by ascending code.
std::span<const opcode_info> opcode_list();
// The entry of a code or a mnemonic; null for none.
const opcode_info* opcode_find(uint16_t code);
const opcode_info* opcode_find(std::string_view mnemonic);

// Operand bytes of a layout that has a fixed size; none for types, bytes and table.
constexpr std::optional<uint32_t> operand_fixed_size(operand_layout layout) {
    switch (layout) {
    case operand_layout::none: return 0;
    case operand_layout::u32:
    case operand_layout::f32:
    case operand_layout::rel: return 4;
    case operand_layout::i16: return 2;
    case operand_layout::var: return 8;
    case operand_layout::call: return 10;
    case operand_layout::builtin: return 6;
    case operand_layout::types:
    case operand_layout::bytes:
    case operand_layout::table: return std::nullopt;
    }
    return std::nullopt;
}

// The operand bytes of the instruction whose operands start at operands (avail bytes of code follow);
// none when they do not fit.
std::optional<uint32_t> operand_size(operand_layout layout, const uint8_t* operands, uint32_t avail);

// Fields of the variable flag word.
constexpr uint32_t var_step(uint16_t flags) { return flags & 7u; }
constexpr uint32_t var_unary(uint16_t flags) { return (flags >> 3) & 3u; }
constexpr uint32_t var_scope(uint16_t flags) { return (flags >> 5) & 7u; }
constexpr uint32_t var_type(uint16_t flags) { return (flags >> 8) & 7u; }
constexpr uint32_t var_index_count(uint16_t flags) { return flags >> 11; }
constexpr uint16_t var_flags(uint32_t step, uint32_t unary, uint32_t scope, uint32_t type, uint32_t indices) {
    return static_cast<uint16_t>((step & 7u) | (unary & 3u) << 3 | (scope & 7u) << 5 | (type & 7u) << 8 |
                                 (indices & 31u) << 11);
}

enum var_step_code : uint32_t { step_none = 0, step_pre_inc = 1, step_pre_dec = 2, step_post_inc = 3, step_post_dec = 4 };
enum var_unary_code : uint32_t { unary_none = 0, unary_neg = 1, unary_not = 2, unary_bnot = 3 };

// The thread-scope variable in which switch_ keeps the value under test.
constexpr uint32_t switch_value_hash = 0x11F91FD3u;
