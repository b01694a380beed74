#include "core/vm/interpreter.h"

#include <cstring>
#include <string>

#include "core/diag/report_error.h"
#include "core/files/byte_reader.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/fusion.h"
#include "core/vm/opcodes.h"
#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/stop_code.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

text_hook_table text_hooks = text_hooks_fallbacks;
line_hook_table line_hooks = line_hooks_fallbacks;
#ifdef BRIVEL_VM_STEP_LIMIT
int64_t vm_step_budget = 0;
#endif

void text_hooks_reset() { text_hooks = text_hooks_fallbacks; }
void line_hooks_reset() { line_hooks = line_hooks_fallbacks; }

namespace {

constexpr const char* fault_message = "コード位置[%08X]の命令を実行できません";
constexpr const char* type_mismatch_message =
    "発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？";
constexpr const char* missing_array_message = "Array : イニシャライズされていない配列を参照しました";

// --- Operand bytes. Every operand is read inside code that the run loop has already checked to hold
// it, with the fixed-position loads of byte_reader.h. The interpreter's only writes into the code are
// its variable hints and call caches, below.

inline void wr16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void wr32(uint8_t* p, uint32_t v) {
    wr16(p, v);
    wr16(p + 2, v >> 16);
}

// --- Arithmetic. Everything wraps; nothing traps.

enum class arith : uint8_t { mul, div, mod, add, sub, shl, shr, band, bxor, bor };
enum class farith : uint8_t { mul, div, add, sub };

// Int division by 0 multiplies by 10000 instead, remainder by 0 gives 0; C++ division truncates toward
// zero as the scripts expect, and the one quotient that does not fit (INT_MIN / -1) wraps to INT_MIN.
inline int32_t int_arith(arith k, int32_t a, int32_t b) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (k) {
    case arith::mul: return int32_t(ua * ub);
    case arith::div:
        if (b == 0) return int32_t(ua * 10000u);
        if (b == -1) return int32_t(0u - ua);
        return a / b;
    case arith::mod:
        if (b == 0 || b == -1) return 0;
        return a % b;
    case arith::add: return int32_t(ua + ub);
    case arith::sub: return int32_t(ua - ub);
    case arith::shl: return int32_t(ua << (ub & 31u));
    case arith::shr: return a >> (ub & 31u);
    case arith::band: return int32_t(ua & ub);
    case arith::bxor: return int32_t(ua ^ ub);
    case arith::bor: return int32_t(ua | ub);
    }
    return 0;
}

// Float operators compute in double precision and round once to single; division by 0.0 divides by
// 0.00001 instead.
inline float float_arith(farith k, double a, double b) {
    switch (k) {
    case farith::mul: return float(a * b);
    case farith::div: return float(a / (b == 0.0 ? 0.00001 : b));
    case farith::add: return float(a + b);
    case farith::sub: return float(a - b);
    }
    return 0.0f;
}

// An operand of a float operator by its own type: an int goes through float first, as it would be
// stored.
inline double as_double(const value_slot& s) {
    return slot_type(s) == type_int ? double(float(slot_int(s))) : double(slot_float(s));
}

// Truncation toward zero; NaN and values outside the int range give 0x80000000.
inline int32_t float_to_int(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return int32_t(f);
}

// A numeric operator met a string or array: the object is released and int 0 stands in for it.
void numeric_fixup(value_slot& s) {
    if (!type_holds_object(slot_type(s))) return;
    value_release(&s);
    slot_set_int(s, 0);
}

[[gnu::cold, gnu::noinline]] void numeric_fixup_both(value_slot& l, value_slot& r) {
    numeric_fixup(l);
    numeric_fixup(r);
}

const char* text_of(const value_slot& s) { return slot_type(s) == type_string ? string_text(slot_handle(s)) : ""; }

// The text bytes of a string slot without the NUL (anything else: none).
std::string_view bytes_of(const value_slot& s) {
    if (const string_object* o = slot_string(s)) return {string_chars(o), o->size - 1u};
    return {};
}

// The concatenation of two strings, or false when it would be longer than a string may be: the
// instruction then faults, so a script that doubles a string in a loop is stopped at once.
bool concat(const value_slot& l, const value_slot& r, uint32_t* joined) {
    std::string_view a = bytes_of(l), b = bytes_of(r);
    if (a.size() > string_max_length || b.size() > string_max_length - a.size()) return false;
    *joined = string_create_joined(a, b);
    return true;
}

// --- Case folding of code page 932 for string comparisons.

uint32_t fold_double(uint32_t c) {
    if (c >= 0x8281 && c <= 0x829A) return c - 0x21;                    // full-width a-z
    if (c >= 0x83BF && c <= 0x83D6) return c - 0x20;                    // Greek
    if (c >= 0x8470 && c <= 0x847E) return c - 0x30;                    // Cyrillic a to n
    if (c >= 0x8480 && c <= 0x8491) return c - 0x31;                    // Cyrillic o to ya
    if (c >= 0xEEEF && c <= 0xEEF8) return 0x8754 + (c - 0xEEEF);       // small Roman numerals
    if (c >= 0xFA40 && c <= 0xFA49) return 0x8754 + (c - 0xFA40);
    return c;
}

uint32_t next_folded(const unsigned char*& p) {
    uint32_t c = *p;
    if (c == 0) return 0;
    if (sjis_is_lead(uint8_t(c)) && p[1] != 0) {
        c = c << 8 | p[1];
        p += 2;
        return fold_double(c);
    }
    ++p;
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// --- Truth and comparison.

bool truth(const value_slot& s) {
    switch (slot_type(s)) {
    case type_int: return slot_int(s) != 0;
    case type_float: return slot_float(s) != 0.0f;
    case type_string: {
        const string_object* o = slot_string(s);
        return o && o->size > 1 && string_chars(o)[0] != '\0';
    }
    default: return true;  // arrays
    }
}

// Three-way comparison of the switch opcodes: ints by value, floats as floats (when either side is a
// float), strings ignoring case. 2 when the two cannot be ordered (NaN, a string against a number).
int compare_values(const value_slot& a, const value_slot& b) {
    uint32_t ta = slot_type(a), tb = slot_type(b);
    if (ta == type_string || tb == type_string) {
        if (ta != tb) return 2;
        int c = vm_string_compare(text_of(a), text_of(b));
        return (c > 0) - (c < 0);
    }
    if (type_holds_object(ta) || type_holds_object(tb)) return slot_handle(a) == slot_handle(b) ? 0 : 2;
    if (ta == type_float || tb == type_float) {
        double x = as_double(a), y = as_double(b);
        if (x < y) return -1;
        if (x > y) return 1;
        return x == y ? 0 : 2;
    }
    return (slot_int(a) > slot_int(b)) - (slot_int(a) < slot_int(b));
}

// An index reduced modulo a nonzero size, a negative one counting from the end.
inline uint32_t wrap_index(int32_t index, uint32_t size) {
    if (uint32_t(index) < size) return uint32_t(index);
    int64_t r = int64_t{index} % int64_t{size};
    return uint32_t(r < 0 ? r + size : r);
}

// --- Frames.

// The first stack entry the top frame may take: the caller's stack top, or entry 1 in the bottom frame
// (entry 0 is popped by no frame).
uint32_t frame_floor(const thread* t) { return t->depth > 0 ? t->frames[t->depth - 1].sp : 1; }
// The first entry its locals may name: the same, but entry 0 in the bottom frame, whose argument count
// a fresh thread keeps there.
uint32_t local_floor(const thread* t) { return t->depth > 0 ? t->frames[t->depth - 1].sp : 0; }

// The local at base + offset when it lies in [floor, limit): limit is the first entry the instruction
// itself uses (its value and indices), so a variable never aliases its own operands.
value_slot* frame_local(int16_t offset, uint32_t limit) {
    thread* t = current_thread;
    call_frame* f = current_frame;
    int64_t index = int64_t{f->base} + offset;
    if (index < int64_t{local_floor(t)} || index >= int64_t{limit}) return nullptr;
    return t->stack.slots + index;
}

void push_default(uint32_t type) {
    value_slot s{};
    slot_set_type(s, type);
    slot_set_scope(s, scope_local);
    value_set_default(&s);
    vm_push_value(s);
}

// Releases the values of the entries [from, to), the top one first.
inline void release_entries(value_slot* from, value_slot* to) {
    while (to > from) {
        --to;
        if (type_holds_object(slot_type(*to))) value_release(to);
    }
}

// Copies a slot that was stored a moment ago by narrower stores, word by word: one 16-byte load would
// wait for those stores to complete instead of taking their values. Left alone, GCC merges the four
// loads into one, or builds the four words into a vector for one store; the empty asm statements
// hide what would let it (the values, and that the two halves are stored to the same slot).
inline void slot_move_words(value_slot& to, const value_slot& from) {
    uint32_t hash = slot_name_hash(from), type = slot_type(from), scope = slot_scope(from), bits = slot_bits(from);
    asm("" : "+r"(hash), "+r"(type), "+r"(scope), "+r"(bits));
    value_slot* upper = &to;
    asm("" : "+r"(upper));
    slot_set_name_hash(to, hash);
    slot_set_type(to, type);
    slot_set_scope(*upper, scope);
    slot_set_bits(*upper, bits);
}

// Pops the top frame of the current thread, moving the callee's result onto the caller's stack. (The
// interpreter's return does the same in place.)
void pop_frame(thread* t) {
    call_frame& callee = t->frames[t->depth];
    call_frame& caller = t->frames[t->depth - 1];
    value_slot* s = t->stack.slots;
    uint32_t lo = caller.sp;
    uint32_t hi = callee.sp < lo ? lo : callee.sp;
    if (caller.discard_result) {
        release_entries(s + lo, s + hi);
        caller.sp = lo;
    } else if (hi == lo) {
        slot_set_int(s[lo], 0);
        slot_set_scope(s[lo], scope_local);
        caller.sp = lo + 1;
    } else {
        value_slot result = s[hi - 1];
        release_entries(s + lo, s + hi - 1);
        s[lo] = result;
        caller.sp = lo + 1;
    }
    --t->depth;
    if (t == current_thread) thread_sync_current_frame();
}

// The return opcode (ret_address: where it stands; 0 for a frame that returns because its ip is 0).
// Returns through every caller whose ip is 0 as well.
void do_return(uint32_t ret_address) {
    thread* t = current_thread;
    for (;;) {
        call_frame* f = current_frame;
        if (f->return_hook) {
            f->ip = f->return_hook;
            f->return_hook = 0;
            return;
        }
        if (t->depth == 0) {
            set_stop_code(stop_yield);
            if (t->state == thread_running) t->state = thread_end_requested;
            else if (t->state == thread_hooks_running) t->state = thread_ended;
            else if (t->state == thread_restarted) t->state = thread_dead;
            if ((t->state == thread_end_requested || t->state == thread_ended) && f->ip != 0 && ret_address)
                f->ip = ret_address;
            return;
        }
        pop_frame(t);
        if (current_frame->ip != 0) return;
        ret_address = 0;
    }
}

// The fault path (see interpreter.h): the frame's ip is at the faulting instruction for the report.
void code_fault(uint32_t address) {
    report_error(fault_message, address);
    if (current_frame) current_frame->ip = 0;
    set_stop_code(stop_yield);
}

// --- Variable loads.

// The step and unary operator of an int load applied to the variable; the value to push.
inline uint32_t int_load(value_slot& v, uint16_t flags) {
    uint32_t cur = slot_bits(v), out = cur;
    switch (var_step(flags)) {
    case step_pre_inc: out = cur + 1; slot_set_bits(v, out); break;
    case step_pre_dec: out = cur - 1; slot_set_bits(v, out); break;
    case step_post_inc: slot_set_bits(v, cur + 1); break;
    case step_post_dec: slot_set_bits(v, cur - 1); break;
    default: break;
    }
    switch (var_unary(flags)) {
    case unary_neg: return 0u - out;
    case unary_not: return out == 0;
    case unary_bnot: return ~out;
    default: return out;
    }
}

// The same for a float load: steps of 1.0, negation only.
inline uint32_t float_load(value_slot& v, uint16_t flags) {
    float cur = slot_float(v), out = cur;
    switch (var_step(flags)) {
    case step_pre_inc: out = cur + 1.0f; slot_set_bits(v, std::bit_cast<uint32_t>(out)); break;
    case step_pre_dec: out = cur - 1.0f; slot_set_bits(v, std::bit_cast<uint32_t>(out)); break;
    case step_post_inc: slot_set_bits(v, std::bit_cast<uint32_t>(cur + 1.0f)); break;
    case step_post_dec: slot_set_bits(v, std::bit_cast<uint32_t>(cur - 1.0f)); break;
    default: break;
    }
    uint32_t bits = std::bit_cast<uint32_t>(out);
    return var_unary(flags) == unary_neg ? bits ^ 0x80000000u : bits;
}

// Pushes the value of a variable (or array element) under the flag word's type. A type that differs
// is reported (a float load of an int is accepted as it stands); numbers of either kind are pushed as
// their 32 bits, while an object of the wrong kind (or a number where an object belongs) pushes the
// default of the flag word's type instead.
void push_loaded(value_slot* v, uint16_t flags) {
    uint32_t type = var_type(flags), held = slot_type(*v);
    if (held != type && !(type == type_float && held == type_int)) report_error("%s", type_mismatch_message);
    bool numbers = type <= type_float && held <= type_float;
    if (numbers) {
        uint32_t bits = type == type_int ? int_load(*v, flags) : float_load(*v, flags);
        vm_push_bits(type, bits);
        return;
    }
    if (held == type) {
        value_slot copy;
        value_copy_ref(&copy, v);
        slot_set_scope(copy, scope_local);
        vm_push_value(copy);
        return;
    }
    push_default(type);
}

// Finds a variable of scope 0 to 2, creating it with the default of type when it is missing.
value_slot* find_or_create_typed(uint32_t scope, uint32_t hash, uint8_t* hint_at, uint32_t type) {
    value_slot key{};
    slot_set_name_hash(key, hash);
    slot_set_scope(key, scope);
    int16_t hint = int16_t(load_u16le(hint_at)), before = hint;
    value_slot* v = var_find(key, &hint);
    if (!v) {
        v = var_find_or_create(key, &hint);
        if (v) {
            slot_set_type(*v, type);
            value_set_default(v);
        }
    }
    if (hint != before) wr16(hint_at, uint16_t(hint));
    return v;
}

// The load opcode's slow path. False for a fault.
bool load_var(uint16_t flags, uint32_t hash, uint8_t* hint_at) {
    uint32_t scope = var_scope(flags), type = var_type(flags);
    value_slot* v;
    if (scope == scope_local) {
        v = frame_local(int16_t(load_u16le(hint_at)), current_frame->sp);
        if (!v) return false;
    } else {
        v = find_or_create_typed(scope, hash, hint_at, type);
        if (!v) {
            push_default(type);
            return true;
        }
    }
    push_loaded(v, flags);
    return true;
}

// --- Stores to variables.

// The variable of a store; null for a fault (a local outside the frame) or when no table had room.
value_slot* store_target(uint16_t flags, uint32_t hash, uint8_t* hint_at, uint32_t default_type, bool* fault) {
    uint32_t scope = var_scope(flags);
    if (scope == scope_local) {
        value_slot* v = frame_local(int16_t(load_u16le(hint_at)), current_frame->sp - 1);
        *fault = v == nullptr;
        return v;
    }
    *fault = false;
    return find_or_create_typed(scope, hash, hint_at, default_type);
}

// The variable of a compound numeric store holds a number; an object there is reported and replaced
// by 0 of the operator's type.
void numeric_variable(value_slot& v, uint32_t type) {
    if (!type_holds_object(slot_type(v))) return;
    report_error("%s", type_mismatch_message);
    value_release(&v);
    slot_set_type(v, type);
    slot_set_bits(v, 0);
}

bool store_var(op code, uint16_t flags, uint32_t hash, uint8_t* hint_at) {
    uint16_t c = uint16_t(code);
    bool discard = c >= uint16_t(op::set_pop);
    op form = discard ? op(c - 0x60) : code;
    uint32_t scope = var_scope(flags);
    value_slot* top = vm_top();
    bool fault = false;

    if (form >= op::set && form <= op::setsa) {
        if (form == op::set && slot_type(*top) == type_float) slot_set_int(*top, float_to_int(slot_float(*top)));
        if (form == op::setf && slot_type(*top) == type_int) slot_set_float(*top, float(slot_int(*top)));
        slot_set_name_hash(*top, hash);
        slot_set_scope(*top, scope);
        value_slot v;
        value_copy_ref(&v, top);
        if (scope == scope_local) {
            value_slot* target = frame_local(int16_t(load_u16le(hint_at)), current_frame->sp - 1);
            if (!target) {
                value_release(&v);
                return false;
            }
            value_release(target);
            *target = v;
        } else {
            int16_t hint = int16_t(load_u16le(hint_at)), before = hint;
            if (!var_set(v, &hint)) value_release(&v);
            if (hint != before) wr16(hint_at, uint16_t(hint));
        }
        if (discard) vm_pop();
        return true;
    }

    value_slot* v = store_target(flags, hash, hint_at, slot_type(*top), &fault);
    if (fault) return false;
    top = vm_top();
    if (form == op::addsets) {
        if (!v) {
            vm_pop();
            if (!discard) push_default(type_string);
            return true;
        }
        if (slot_type(*v) != type_string && type_holds_object(slot_type(*v))) {
            report_error("%s", type_mismatch_message);
            value_release(v);
            slot_set_object(*v, type_string, 0);
        }
        uint32_t joined = slot_handle(*v);
        // The variable's string grows in its own block when the variable is its only holder.
        if (slot_type(*v) != type_string || !string_join_in_place(joined, bytes_of(*v), bytes_of(*top))) {
            if (!concat(*v, *top, &joined)) return false;
            value_release(v);
            slot_set_object(*v, type_string, joined);
        }
        vm_pop();
        if (!discard) {
            string_add_ref(joined);
            vm_push_bits(type_string, joined);
        }
        return true;
    }

    numeric_fixup(*top);
    bool is_float = form == op::mulsetf || form == op::divsetf || form == op::addsetf || form == op::subsetf;
    if (v) {
        numeric_variable(*v, is_float ? type_float : type_int);
        if (is_float) {
            farith k = form == op::mulsetf ? farith::mul
                       : form == op::divsetf ? farith::div
                       : form == op::addsetf ? farith::add
                                             : farith::sub;
            float r = float_arith(k, as_double(*v), as_double(*top));
            slot_set_float(*v, r);
            slot_set_float(*top, r);
        } else {
            arith k = form == op::mulset   ? arith::mul
                      : form == op::divset ? arith::div
                      : form == op::modset ? arith::mod
                      : form == op::addset ? arith::add
                      : form == op::subset ? arith::sub
                      : form == op::shlset ? arith::shl
                      : form == op::shrset ? arith::shr
                      : form == op::andset ? arith::band
                      : form == op::xorset ? arith::bxor
                                           : arith::bor;
            int32_t r = int_arith(k, slot_int(*v), slot_int(*top));
            slot_set_bits(*v, uint32_t(r));
            slot_set_bits(*top, uint32_t(r));
        }
    }
    if (discard) vm_pop();
    return true;
}

// --- Array elements.

bool string_element_form(op form) { return form == op::setelems || form == op::addsetelems; }

// The array variable of an element access, created (and reported) when it is missing or holds no array
// of the element's kind; below is the number of stack entries the instruction uses above it.
array_object* element_array(uint16_t flags, uint32_t hash, uint8_t* hint_at, uint32_t below, value_slot** slot,
                            bool* fault) {
    uint32_t scope = var_scope(flags), array_type = var_type(flags) + 3;
    *fault = false;
    value_slot* v;
    bool missing = false;
    if (scope == scope_local) {
        v = frame_local(int16_t(load_u16le(hint_at)), current_frame->sp - below);
        if (!v) {
            *fault = true;
            return nullptr;
        }
    } else {
        value_slot key{};
        slot_set_name_hash(key, hash);
        slot_set_scope(key, scope);
        int16_t hint = int16_t(load_u16le(hint_at)), before = hint;
        v = var_find(key, &hint);
        if (!v) {
            missing = true;
            v = var_find_or_create(key, &hint);
        }
        if (hint != before) wr16(hint_at, uint16_t(hint));
        if (!v) return nullptr;
    }
    uint32_t held = slot_type(*v);
    bool same_kind = type_is_array(held) && (held == type_string_array) == (array_type == type_string_array) &&
                     array_find(slot_handle(*v), array_type);
    if (missing || !same_kind) {
        report_error("%s", missing_array_message);
        value_release(v);
        slot_set_type(*v, array_type);
        value_set_default(v);
    }
    *slot = v;
    return slot_array(*v);
}

uint32_t element_index_count(uint16_t flags) {
    uint32_t n = var_index_count(flags);
    return n < 1 ? 1 : n > 3 ? 3 : n;
}

bool store_element(op code, uint16_t flags, uint32_t hash, uint8_t* hint_at) {
    uint16_t c = uint16_t(code);
    bool discard = c >= uint16_t(op::setelem_pop);
    op form = discard ? op(c - 0x60) : code;
    uint32_t type = var_type(flags);
    if (type > type_string || string_element_form(form) != (type == type_string)) return false;
    uint32_t n = element_index_count(flags);
    if (current_frame->sp < frame_floor(current_thread) + 1 + n) return false;
    value_slot* v = nullptr;
    bool fault = false;
    array_object* a = element_array(flags, hash, hint_at, 1 + n, &v, &fault);
    if (fault) return false;
    if (!a) {
        for (uint32_t i = 0; i < n; ++i) vm_pop();
        if (discard) vm_pop();
        return true;
    }
    // The indices are popped; the array block never moves, so a stays valid.
    uint32_t* e = array_elements(a) + array_element_index(v, int(n));
    value_slot* top = vm_top();

    if (type == type_string) {
        if (form == op::setelems) {
            uint32_t h;
            if (slot_string(*top)) {
                h = slot_handle(*top);
                string_add_ref(h);
            } else {
                h = string_create("");
            }
            string_release(*e);
            *e = h;
        } else {
            value_slot element{};
            slot_set_object(element, type_string, *e);
            uint32_t joined;
            if (!concat(element, *top, &joined)) return false;
            string_release(*e);
            *e = joined;
            vm_pop();
            if (!discard) {
                string_add_ref(joined);
                vm_push_bits(type_string, joined);
            }
            return true;
        }
    } else {
        numeric_fixup(*top);
        switch (form) {
        case op::setelem:
        case op::setelemf: *e = slot_bits(*top); break;
        case op::mulsetelemf:
        case op::addsetelemf:
        case op::subsetelemf: {
            farith k = form == op::mulsetelemf ? farith::mul : form == op::addsetelemf ? farith::add : farith::sub;
            *e = std::bit_cast<uint32_t>(float_arith(k, std::bit_cast<float>(*e), as_double(*top)));
            break;
        }
        case op::divsetelemf: {
            double left = std::bit_cast<float>(*e), right = as_double(*top);
            // By 0.0 the element is multiplied by 10000.0 instead.
            float r = right == 0.0 ? float(left * 10000.0) : float(left / right);
            *e = std::bit_cast<uint32_t>(r);
            break;
        }
        default: {
            arith k = form == op::mulsetelem   ? arith::mul
                      : form == op::divsetelem ? arith::div
                      : form == op::modsetelem ? arith::mod
                      : form == op::addsetelem ? arith::add
                      : form == op::subsetelem ? arith::sub
                      : form == op::shlsetelem ? arith::shl
                      : form == op::shrsetelem ? arith::shr
                      : form == op::andsetelem ? arith::band
                      : form == op::xorsetelem ? arith::bxor
                                               : arith::bor;
            *e = uint32_t(int_arith(k, int32_t(*e), slot_int(*top)));
            if (form == op::mulsetelem) slot_set_bits(*top, *e);
            break;
        }
        }
    }
    if (discard) vm_pop();
    return true;
}

bool load_element(uint16_t flags, uint32_t hash, uint8_t* hint_at) {
    uint32_t type = var_type(flags);
    if (type > type_string) return false;
    uint32_t n = element_index_count(flags);
    if (current_frame->sp < frame_floor(current_thread) + n) return false;
    value_slot* v = nullptr;
    bool fault = false;
    array_object* a = element_array(flags, hash, hint_at, n, &v, &fault);
    if (fault) return false;
    if (!a) {
        for (uint32_t i = 0; i < n; ++i) vm_pop();
        push_default(type);
        return true;
    }
    uint32_t* e = array_elements(a) + array_element_index(v, int(n));
    if (type == type_string) {
        string_add_ref(*e);
        vm_push_bits(type_string, *e);
        return true;
    }
    value_slot element{};
    slot_set_type(element, type);
    slot_set_bits(element, *e);
    uint32_t bits = type == type_int ? int_load(element, flags) : float_load(element, flags);
    *e = slot_bits(element);
    vm_push_bits(type, bits);
    return true;
}

// --- Calls.

// The call opcodes; the caller's ip is already the return address, here the range it lies in. False
// for a fault.
bool call_function(uint32_t hash, uint8_t* cache_at, int32_t argc, bool discard, const code_range* here) {
    thread* t = current_thread;
    call_frame* caller = current_frame;
    if (argc < 0 || caller->sp < frame_floor(t) + uint32_t(argc)) return false;
    vm_push_int(argc);
    caller->discard_result = discard;
    call_frame_push(t);
    t->frames[t->depth - 1].sp -= uint32_t(argc) + 1;
    // A cache that points into no code, or into a retired version, is resolved afresh.
    uint32_t target = load_u32le(cache_at);
    if (target && (target - here->start >= here->size || here->retired)) {
        const code_range* r = code_locate(target);
        if (!r || r->retired) target = 0;
    }
    if (!target) {
        target = find_function(hash);
        wr32(cache_at, target);
    }
    current_frame->ip = target;
    return true;
}

// The argument check at a function's entry. False for a fault.
bool check_args(const uint8_t* types, uint32_t n) {
    thread* t = current_thread;
    call_frame* f = current_frame;
    uint32_t floor = local_floor(t);
    if (f->base < floor + 1 || f->base > f->sp) return false;
    int32_t argc = slot_int(t->stack.slots[f->base - 1]);
    if (argc < int32_t(n)) {
        report_error("関数のパラメータが不足しています。");
        for (uint32_t k = n; k > 0; --k) push_default(types[k - 1]);
        vm_push_int(int32_t(n));
        current_frame->base = current_frame->sp;
        return true;
    }
    if (f->base < floor + 1 + n) return false;
    for (uint32_t k = 1; k <= n; ++k) {
        if (slot_type(current_thread->stack.slots[current_frame->base - 1 - k]) != types[k - 1])
            report_error("関数のパラメータが(%d個中、%d番目)間違っています。", int(n), int(k));
    }
    return true;
}

bool valid_types(const uint8_t* types, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (types[i] > type_string_array) return false;
    return true;
}

// --- Line.

// The frame's read marks: looked up once, by the object that holds its code.
void cache_marks(call_frame* f, const code_range* range) {
    read_mark_record* marks = range->object ? range->object->marks : nullptr;
    f->marks = marks;
    f->marks_kind = marks ? call_frame::marks_state::record : call_frame::marks_state::none;
}

// Only the main thread marks lines: the bit's old value, or -1 for another thread or a script
// without record.
int mark_frame_line(const thread* t, call_frame* f, const code_range* range, int32_t line) {
    if (t->id != 0) return -1;
    if (f->marks_kind == call_frame::marks_state::unset) cache_marks(f, range);
    return f->marks_kind == call_frame::marks_state::record ? read_mark_line(f->marks, line) : -1;
}

// The skip state's read flag and the debugger's step, after the line was marked (old:
// mark_frame_line's result). The flag is the mark's old value, or 0 in a bottom frame of the main
// thread whose script has no record; a skip-to-script name elsewhere sets it.
void line_step(const code_range* range, int32_t line, int old) {
    const thread* t = current_thread;
    if (old >= 0) set_line_read(old);
    else if (t->id == 0 && t->depth == 0) set_line_read(0);
    if (skip_to_other_script(range->object)) set_line_read(1);
    line_hooks.debugger_line(line);
}

// --- Operators on two stack entries (l below r); the result replaces l.

// Concatenation; false when the result would be too long (the operands stay as they are).
bool string_join(value_slot& l, value_slot& r) {
    uint32_t joined;
    if (!concat(l, r, &joined)) return false;
    value_release(&r);
    value_release(&l);
    slot_set_object(l, type_string, joined);
    slot_set_scope(l, scope_local);
    return true;
}

void string_compare(op code, value_slot& l, value_slot& r) {
    int c = vm_string_compare(text_of(l), text_of(r));
    bool result = false;
    switch (code) {
    case op::les: result = c <= 0; break;
    case op::lts: result = c < 0; break;
    case op::ges: result = c >= 0; break;
    case op::gts: result = c > 0; break;
    case op::eqs: result = c == 0; break;
    default: result = c != 0; break;  // nes
    }
    value_release(&r);
    value_release(&l);
    slot_set_int(l, result);
}

// Arrays compare by identity: equal when both refer to the same array object.
void array_binary(bool equal, value_slot& l, value_slot& r) {
    bool same = type_is_array(slot_type(l)) && type_is_array(slot_type(r)) && slot_handle(l) != 0 &&
                slot_handle(l) == slot_handle(r);
    value_release(&r);
    value_release(&l);
    slot_set_int(l, equal == same);
}

// Clears a click target that was taken, with the frame's wait.
inline void take_target(call_frame* f, uint32_t& target, uint32_t& stamp) {
    target = 0;
    f->wait_deadline = 0;
    f->wait_frame_count = 0;
    stamp = 0;
}

// The case of every opcode, in opcode_table order. The run loop's label table is made from this list,
// and the list is checked against opcode_table below, so an opcode without a case (or a case without
// its opcode, or one out of order) stops the build; each name must also have its VM_CASE label, or
// the label table does not compile.
#define VM_OPCODES(X) \
    X(mul) X(mulf) X(div) X(divf) X(mod) X(add) X(addf) X(adds) X(sub) X(subf) X(shr) X(shl) X(le) X(lef) X(les) \
    X(lt) X(ltf) X(lts) X(ge) X(gef) X(ges) X(gt) X(gtf) X(gts) X(eq) X(eqf) X(eqs) X(eqia) X(eqfa) X(eqsa) \
    X(ne) X(nef) X(nes) X(neia) X(nefa) X(nesa) X(xor_) X(land) X(lor) X(and_) X(or_) X(lnot) X(lnotf) X(bnot) \
    X(neg) X(negf) X(plus) X(plusf) X(set) X(setf) X(sets) X(setia) X(setfa) X(setsa) X(mulset) X(mulsetf) \
    X(divset) X(divsetf) X(modset) X(addset) X(addsetf) X(addsets) X(subset) X(subsetf) X(shlset) X(shrset) \
    X(andset) X(xorset) X(orset) X(set_pop) X(setf_pop) X(sets_pop) X(setia_pop) X(setfa_pop) X(setsa_pop) \
    X(mulset_pop) X(mulsetf_pop) X(divset_pop) X(divsetf_pop) X(modset_pop) X(addset_pop) X(addsetf_pop) \
    X(addsets_pop) X(subset_pop) X(subsetf_pop) X(shlset_pop) X(shrset_pop) X(andset_pop) X(xorset_pop) \
    X(orset_pop) X(setelem) X(setelemf) X(setelems) X(mulsetelem) X(mulsetelemf) X(divsetelem) X(divsetelemf) \
    X(modsetelem) X(addsetelem) X(addsetelemf) X(addsetelems) X(subsetelem) X(subsetelemf) X(shlsetelem) \
    X(shrsetelem) X(andsetelem) X(xorsetelem) X(orsetelem) X(setelem_pop) X(setelemf_pop) X(setelems_pop) \
    X(mulsetelem_pop) X(mulsetelemf_pop) X(divsetelem_pop) X(divsetelemf_pop) X(modsetelem_pop) \
    X(addsetelem_pop) X(addsetelemf_pop) X(addsetelems_pop) X(subsetelem_pop) X(subsetelemf_pop) \
    X(shlsetelem_pop) X(shrsetelem_pop) X(andsetelem_pop) X(xorsetelem_pop) X(orsetelem_pop) X(push) X(pushs) \
    X(load) X(pushf) X(call) X(call_pop) X(locals) X(ret) X(jmp) X(jt) X(jf) X(pop) X(switch_) X(case_) \
    X(casegt) X(caselt) X(builtin) X(builtin_pop) X(args) X(loadelem) X(casele) X(casege) X(line) X(ondecide) \
    X(onskip) X(oncancel) X(ftoi) X(itof) X(text) X(msg) X(escape) X(onclick) X(clearclick) X(setbreak) \
    X(break_) X(onreturn) X(table)

constexpr op handled_opcodes[] = {
#define VM_AS_CODE(name) op::name,
    VM_OPCODES(VM_AS_CODE)
#undef VM_AS_CODE
};

constexpr bool handled_opcodes_match_table() {
    if (std::size(handled_opcodes) != std::size(opcode_table)) return false;
    for (std::size_t i = 0; i < std::size(opcode_table); ++i)
        if (handled_opcodes[i] != opcode_table[i].code) return false;
    return true;
}
static_assert(handled_opcodes_match_table(), "the run loop needs one case per opcode of opcode_table, in its order");

// The label table's entry for a code that is no opcode: the one after the opcodes'.
constexpr uint8_t unknown_slot = uint8_t(std::size(opcode_table));

// The fused codes of a family, one per operator of fused_compares or fused_arith in its order, from
// the family's first code.
#define VM_COMPARE_FAMILY(X, family, first) \
    X(family##_lt, first + 0) X(family##_le, first + 1) X(family##_gt, first + 2) X(family##_ge, first + 3) \
    X(family##_eq, first + 4) X(family##_ne, first + 5)
#define VM_ARITH_FAMILY(X, family, first) \
    X(family##_add, first + 0) X(family##_sub, first + 1) X(family##_mul, first + 2) X(family##_div, first + 3) \
    X(family##_mod, first + 4) X(family##_and, first + 5) X(family##_or, first + 6) X(family##_xor, first + 7) \
    X(family##_shl, first + 8) X(family##_shr, first + 9)
// The fused codes (fusion.h) with their cases, which follow the unknown case in the label table.
#define VM_FUSED(X) \
    VM_COMPARE_FAMILY(X, fz_cmp, fused_cmp_jump) VM_COMPARE_FAMILY(X, fz_cmpt, fused_cmp_jt) \
    VM_ARITH_FAMILY(X, fz_imm, fused_local_imm) VM_ARITH_FAMILY(X, fz_set, fused_op_set) \
    X(fz_step_add, fused_local_step + 0) X(fz_step_sub, fused_local_step + 1) X(fz_concat_store, fused_concat_store) \
    X(fz_load_ret, fused_load_ret) X(fz_local_set, fused_local_set) X(fz_jump, fused_jump) \
    VM_ARITH_FAMILY(X, fz_push, fused_push_op) VM_ARITH_FAMILY(X, fz_load, fused_load_imm) \
    X(fz_imm_call_add, fused_imm_call + 0) X(fz_imm_call_sub, fused_imm_call + 1) VM_ARITH_FAMILY(X, fz_ret, fused_op_ret)

constexpr uint16_t fused_codes[] = {
#define VM_AS_FUSED_CODE(name, code) uint16_t(code),
    VM_FUSED(VM_AS_FUSED_CODE)
#undef VM_AS_FUSED_CODE
};
static_assert(std::size(opcode_table) + 1 + std::size(fused_codes) <= 256);

// Every 16-bit code's position in opcode_table, then the fused codes' after unknown_slot, unknown_slot
// for the rest: one load per fetch.
constexpr std::array<uint8_t, 65536> slot_of_code = [] {
    std::array<uint8_t, 65536> slots{};
    slots.fill(unknown_slot);
    for (std::size_t i = 0; i < std::size(opcode_table); ++i) slots[uint16_t(opcode_table[i].code)] = uint8_t(i);
    for (std::size_t i = 0; i < std::size(fused_codes); ++i) slots[fused_codes[i]] = uint8_t(unknown_slot + 1 + i);
    return slots;
}();

// The run loop, in the shape of a switch over the opcodes: each VM_CASE is one opcode, and VM_NEXT at
// the end of each fetches the next instruction and jumps straight to its case through a table of
// labels in opcode_table order (GCC's and clang's labels as values), so that every case has its own
// dispatch jump.
//
// The hot state lives in locals: the code of the current frame's range (its first byte, its end and
// p, the next byte to read) and the value stack as pointers: top (the first free entry), floor (the
// first entry the frame may take: the caller's stack top), locals (the frame's base) and limit (where
// the stack must grow). SAVE writes ip and sp back into the frame before anything that can look at
// them (a built-in, a report, a call, a return); every such step ends in resume, which reloads all of
// it from the current thread and frame, which the step may have changed.
void interpret() {
    // The label of each opcode's case, by position in opcode_table, then the unknown case.
    static const void* const dispatch[] = {
#define VM_AS_LABEL(name) &&vm_##name,
        VM_OPCODES(VM_AS_LABEL)
        &&vm_unknown,
#define VM_AS_FUSED_LABEL(name, code) &&vm_##name,
        VM_FUSED(VM_AS_FUSED_LABEL)
#undef VM_AS_FUSED_LABEL
    };
    static_assert(std::size(dispatch) == std::size(opcode_table) + 1 + std::size(fused_codes));
    // The same, but every fused code goes to fused_check first. The loop runs with dispatch only
    // from the start of an instruction of rewritten code (fused_map_start), following the code as it
    // decoded: every fused code it meets is one that installing wrote. Anywhere else (code run as
    // loaded, an ip that a built-in or a saved state left inside an operand) a file's own word may
    // hold a fused code, and it takes this table until the next reload.
    static const void* const dispatch_checked[] = {
        VM_OPCODES(VM_AS_LABEL)
        &&vm_unknown,
#define VM_AS_CHECK_LABEL(name, code) &&vm_fused_check,
        VM_FUSED(VM_AS_CHECK_LABEL)
#undef VM_AS_CHECK_LABEL
    };
#undef VM_AS_LABEL
    const void* const* table = dispatch_checked;
    thread* th;
    call_frame* fr;
    code_range* range = nullptr;
    uint8_t* code = nullptr;       // byte 0 of the range
    const uint8_t* end = nullptr;  // one past its last byte
    uint8_t* p = nullptr;          // the next byte
    const uint8_t* at = nullptr;   // the current instruction
    value_slot *top, *floor, *lfloor, *locals, *limit;
    const uint8_t* fused_map = nullptr;  // the range's fused_map

#define VM_CASE(name) vm_##name
// No bounds check on the fetch: every operand read and jump is checked, so p never passes end, and
// the two bytes 0xFF that follow the code make a fetch there (or one byte before it) an opcode above
// all others, which the unknown case turns into the fault.
#ifdef BRIVEL_VM_STEP_LIMIT
#define VM_BUDGET() \
    if (--vm_step_budget < 0) { \
        SAVE(); \
        set_stop_code(stop_yield); \
        return; \
    }
#else
#define VM_BUDGET()
#endif
#define VM_NEXT \
    do { \
        VM_BUDGET() \
        at = p; \
        p += 2; \
        goto* table[slot_of_code[load_u16le(at)]]; \
    } while (0)
// The opcode word of the current instruction, read again where a case needs it rather than kept in a
// register through every case.
#define OPC() uint16_t(load_u16le(at))
// The loop's own calls and returns move fr alone; the thread's depth, current_frame and the value
// stack's binding to the frame's sp follow it here, before anything that reads them runs.
#define SYNC_FRAME() \
    (th->depth = int32_t(fr - th->frames), current_frame = fr, vm_current_stack.sp = &fr->sp)
#define SAVE() \
    (SYNC_FRAME(), fr->ip = range->start + uint32_t(p - code), fr->sp = uint32_t(top - th->stack.slots))
#define NEED(n) \
    if (top - floor < std::ptrdiff_t(n)) goto fault
#define OPERANDS(n) \
    if (end - p < std::ptrdiff_t(n)) goto fault
#define GROWN() \
    if (top >= limit) { \
        SYNC_FRAME(); \
        fr->sp = uint32_t(top - th->stack.slots); \
        vm_stack_grow(); \
        top = th->stack.slots + fr->sp; \
        floor = th->stack.slots + frame_floor(th); \
        lfloor = th->stack.slots + local_floor(th); \
        locals = th->stack.slots + fr->base; \
        limit = th->stack.slots + (th->stack.capacity - value_stack_headroom); \
    }
#define PUSH_BITS(type, bits) \
    do { \
        PUSH_ROOM(type, bits); \
        GROWN() \
    } while (0)
// The same where the case has made sure of the room: the stack need not grow.
#define PUSH_ROOM(type, bits) \
    do { \
        slot_set_type(*top, type); \
        slot_set_scope(*top, scope_local); \
        slot_set_bits(*top, bits); \
        ++top; \
    } while (0)
// A rel operand at p: the target, counted from the end of the field, checked against the code.
#define REL_TARGET(target) \
    int64_t target##_offset = int64_t(p - code) + 4 + int32_t(load_u32le(p)); \
    if (uint64_t(target##_offset) >= uint64_t(end - code)) goto fault; \
    uint8_t* target = code + target##_offset
// A jump to target. Every loop that never waits passes a backward jump (or a call, below), so there an
// exit request ends the thread's turn, and the main loop gets to the message pump that acts on it.
#define JUMP_TO(target) \
    do { \
        p = (target); \
        if (p <= at && os_exit_requested()) { \
            SAVE(); \
            set_stop_code(stop_yield); \
            return; \
        } \
    } while (0)
// The variable operand at p: flags, hint_at, scope, and p past it. A flag word whose scope is above 3
// or whose type is above 5 is bad code.
#define VAR_OPERAND() \
    OPERANDS(8); \
    uint16_t flags = uint16_t(load_u16le(p)); \
    uint8_t* hint_at = p + 6; \
    uint32_t scope = var_scope(flags); \
    p += 8; \
    if ((flags & 0x0080) || (flags & 0x0600) == 0x0600) goto fault
#define HASH() load_u32le(hint_at - 4)
// The variable found at once (a local, or a hinted system or save variable), else v is null. A local
// must lie below limit_at.
#define FAST_VAR(limit_at) \
    value_slot* v = nullptr; \
    if (scope == scope_local) { \
        v = locals + int16_t(load_u16le(hint_at)); \
        if (v < lfloor || v >= (limit_at)) goto fault; \
    } else if (scope <= scope_save) { \
        v = var_hinted(scope == scope_system ? system_vars : save_vars, HASH(), int16_t(load_u16le(hint_at))); \
    }
#define INT_BINARY(kind) \
    { \
        NEED(2); \
        value_slot& l = top[-2]; \
        value_slot& r = top[-1]; \
        if ((slot_type(l) | slot_type(r)) > type_float) numeric_fixup_both(l, r); \
        slot_set_bits(l, uint32_t(int_arith(kind, slot_int(l), slot_int(r)))); \
        --top; \
        VM_NEXT; \
    }
#define INT_COMPARE(expr, set) \
    { \
        NEED(2); \
        value_slot& l = top[-2]; \
        value_slot& r = top[-1]; \
        if ((slot_type(l) | slot_type(r)) > type_float) numeric_fixup_both(l, r); \
        int32_t a = slot_int(l), b = slot_int(r); \
        set(l, (expr) ? 1 : 0); \
        --top; \
        VM_NEXT; \
    }
#define FLOAT_BINARY(kind) \
    { \
        NEED(2); \
        value_slot& l = top[-2]; \
        value_slot& r = top[-1]; \
        numeric_fixup_both(l, r); \
        slot_set_float(l, float_arith(kind, as_double(l), as_double(r))); \
        --top; \
        VM_NEXT; \
    }
#define FLOAT_COMPARE(expr) \
    { \
        NEED(2); \
        value_slot& l = top[-2]; \
        value_slot& r = top[-1]; \
        numeric_fixup_both(l, r); \
        double a = as_double(l), b = as_double(r); \
        slot_set_int(l, (expr) ? 1 : 0); \
        --top; \
        VM_NEXT; \
    }
#define OBJECT_BINARY(call) \
    { \
        NEED(2); \
        call; \
        --top; \
        VM_NEXT; \
    }
// A compound int store: in place when the variable is found at once and both sides are numbers.
#define INT_STORE(kind) \
    { \
        VAR_OPERAND(); \
        NEED(1); \
        value_slot& t = top[-1]; \
        FAST_VAR(top - 1) \
        if (v && (slot_type(t) | slot_type(*v)) <= type_float) { \
            int32_t r = int_arith(kind, slot_int(*v), slot_int(t)); \
            slot_set_bits(*v, uint32_t(r)); \
            slot_set_bits(t, uint32_t(r)); \
            if (OPC() >= uint16_t(op::set_pop)) --top; \
            VM_NEXT; \
        } \
        SAVE(); \
        if (!store_var(op(OPC()), flags, HASH(), hint_at)) goto fault_saved; \
        goto resume; \
    }
#define SLOW_STORE(helper) \
    { \
        VAR_OPERAND(); \
        (void)scope; \
        NEED(1); \
        SAVE(); \
        if (!helper(op(OPC()), flags, HASH(), hint_at)) goto fault_saved; \
        goto resume; \
    }
// --- Fused sequences (fusion.h). Each starts at the sequence's first opcode word (at) with p past it,
// checks what the fast paths of its instructions would, and otherwise goes to the first instruction's
// own case (fallback), which runs the sequence one instruction at a time. The fuzz build's step budget
// pays for every instruction of the sequence, so a bounded run stops at the same instruction.
#ifdef BRIVEL_VM_STEP_LIMIT
#define FUSED_STEPS(n, fallback) \
    if (vm_step_budget < (n) - 1) goto fallback; \
    vm_step_budget -= (n) - 1
#else
#define FUSED_STEPS(n, fallback)
#endif
// The int local of the load at the sequence's start, taken when it holds an int and the load and the
// push after it would not grow the stack; else fallback.
#define FUSED_INT_LOCAL(v, fallback) \
    value_slot* v = locals + int16_t(load_u16le(at + 8)); \
    if (v < lfloor || v >= top || slot_type(*v) != type_int || top + 2 >= limit) goto fallback
// The int local of the set_pop whose operands (the flag word) start at q, as set_pop's fast path takes it when the
// stack top is below: it must lie below below and hold a number.
#define FUSED_SET_TARGET(w, q, below, fallback) \
    value_slot* w = locals + int16_t(load_u16le((q) + 6)); \
    if (w < lfloor || w >= (below) || slot_type(*w) > type_float) goto fallback
#define FUSED_STORE_INT(w, q, bits) \
    slot_set_name_hash(*w, load_u32le((q) + 2)); \
    slot_set_type(*w, type_int); \
    slot_set_scope(*w, scope_local); \
    slot_set_bits(*w, bits)
// load int local; push n; compare; jt (when true) or jf (24 bytes; the jump's opcode word at +18),
// whose jump installing found to land inside the code.
#define FUSED_CMP_JUMP(expr, when) \
    { \
        FUSED_INT_LOCAL(v, vm_load); \
        int64_t target_offset = int64_t(at + 24 - code) + int32_t(load_u32le(at + 20)); \
        FUSED_STEPS(4, vm_load); \
        int32_t a = slot_int(*v), b = int32_t(load_u32le(at + 12)); \
        p = const_cast<uint8_t*>(at) + 24; \
        if (bool(expr) == (when)) { \
            at += 18; \
            JUMP_TO(code + target_offset); \
        } \
        VM_NEXT; \
    }
// load int local; push n; operator (18 bytes): the result pushed.
#define FUSED_LOCAL_IMM(kind) \
    { \
        FUSED_INT_LOCAL(v, vm_load); \
        FUSED_STEPS(3, vm_load); \
        p += 16; \
        PUSH_ROOM(type_int, uint32_t(int_arith(kind, slot_int(*v), int32_t(load_u32le(at + 12))))); \
        VM_NEXT; \
    }
// operator; set_pop int local (12 bytes): both operands ints.
#define FUSED_OP_SET(kind, head) \
    { \
        if (top - floor < 2 || (slot_type(top[-2]) | slot_type(top[-1])) != type_int) goto head; \
        FUSED_SET_TARGET(w, at + 4, top - 2, head); \
        FUSED_STEPS(2, head); \
        FUSED_STORE_INT(w, at + 4, uint32_t(int_arith(kind, slot_int(top[-2]), slot_int(top[-1])))); \
        top -= 2; \
        p += 10; \
        VM_NEXT; \
    }
// load int local; push n; add or sub; set_pop int local (28 bytes).
#define FUSED_LOCAL_STEP(kind) \
    { \
        FUSED_INT_LOCAL(v, vm_load); \
        FUSED_SET_TARGET(w, at + 20, top, vm_load); \
        FUSED_STEPS(4, vm_load); \
        FUSED_STORE_INT(w, at + 20, uint32_t(int_arith(kind, slot_int(*v), int32_t(load_u32le(at + 12))))); \
        p += 26; \
        VM_NEXT; \
    }
// push n; operator (8 bytes): the operator applied to the top in place, as the two would leave it
// when the top is a number and the push would not grow the stack.
#define FUSED_PUSH_OP(kind) \
    { \
        if (top - floor < 1 || slot_type(top[-1]) > type_float || top + 1 >= limit) goto vm_push; \
        FUSED_STEPS(2, vm_push); \
        slot_set_bits(top[-1], uint32_t(int_arith(kind, slot_int(top[-1]), int32_t(load_u32le(at + 2))))); \
        p += 6; \
        VM_NEXT; \
    }
// load int local; load int local; push n; operator (28 bytes): the first local pushed, then the
// operator applied to the second one and n. The second load must find its local below the entry the
// first one pushed, and the three pushes must not grow the stack.
#define FUSED_LOAD_IMM(kind) \
    { \
        FUSED_INT_LOCAL(v, vm_load); \
        value_slot* u = locals + int16_t(load_u16le(at + 18)); \
        if (u < lfloor || u >= top || slot_type(*u) != type_int || top + 3 >= limit) goto vm_load; \
        FUSED_STEPS(4, vm_load); \
        p += 26; \
        PUSH_ROOM(type_int, slot_bits(*v)); \
        PUSH_ROOM(type_int, uint32_t(int_arith(kind, slot_int(*u), int32_t(load_u32le(at + 22))))); \
        VM_NEXT; \
    }
// load int local; push n; add or sub; call or call_pop (30 bytes): the argument pushed, then the
// call's own case with the call as the current instruction, past its operand check.
#define FUSED_IMM_CALL(kind) \
    { \
        FUSED_INT_LOCAL(v, vm_load); \
        FUSED_STEPS(4, vm_load); \
        PUSH_ROOM(type_int, uint32_t(int_arith(kind, slot_int(*v), int32_t(load_u32le(at + 12))))); \
        at += 18; \
        p = const_cast<uint8_t*>(at) + 2; \
        goto call_operands_fit; \
    }
// operator; ret (4 bytes): the operator on two numbers as its fast path takes them, then the
// return's own case.
#define FUSED_OP_RET(kind, head) \
    { \
        if (top - floor < 2 || (slot_type(top[-2]) | slot_type(top[-1])) > type_float) goto head; \
        FUSED_STEPS(2, head); \
        slot_set_bits(top[-2], uint32_t(int_arith(kind, slot_int(top[-2]), slot_int(top[-1])))); \
        --top; \
        at += 2; \
        p += 2; \
        goto vm_ret; \
    }
#ifdef BRIVEL_VM_STEP_LIMIT
#define CALL_STEP_PAID() (vm_step_budget >= 1)
#define CALL_STEP_PAY() (--vm_step_budget)
#else
#define CALL_STEP_PAID() true
#define CALL_STEP_PAY()
#endif
#define set_type_int(slot, v) slot_set_int(slot, v)
#define set_value_only(slot, v) slot_set_bits(slot, uint32_t(v))

reload:
    th = current_thread;
    fr = current_frame;
    if (!th || !fr) return;
    if (fr->ip == 0) {
        do_return(0);
        if (stop_code != stop_run) return;
        goto reload;
    }
    if (!range || fr->ip - range->start >= range->size) {
        range = code_locate(fr->ip);
        if (!range) {
            code_fault(fr->ip);
            return;
        }
        code = range->bytes.data();
        end = code + range->size;
        fused_map = range->fused_map.data();
    }
    p = code + (fr->ip - range->start);
    table = fused_map[p - code] & fused_map_start ? dispatch : dispatch_checked;
    top = th->stack.slots + fr->sp;
    floor = th->stack.slots + frame_floor(th);
    lfloor = th->stack.slots + local_floor(th);
    locals = th->stack.slots + fr->base;
    limit = th->stack.slots + (th->stack.capacity - value_stack_headroom);
    if (vm_current_stack.sp != &fr->sp || vm_current_stack.stack != &th->stack) vm_set_active_stack(&th->stack, &fr->sp);
    VM_NEXT;

VM_CASE(mul): INT_BINARY(arith::mul)
VM_CASE(div): INT_BINARY(arith::div)
VM_CASE(mod): INT_BINARY(arith::mod)
VM_CASE(add): INT_BINARY(arith::add)
VM_CASE(sub): INT_BINARY(arith::sub)
VM_CASE(shr): INT_BINARY(arith::shr)
VM_CASE(shl): INT_BINARY(arith::shl)
VM_CASE(xor_): INT_BINARY(arith::bxor)
VM_CASE(and_): INT_BINARY(arith::band)
VM_CASE(or_): INT_BINARY(arith::bor)
VM_CASE(land): INT_COMPARE(a != 0 && b != 0, set_value_only)
VM_CASE(lor): INT_COMPARE(a != 0 || b != 0, set_value_only)
VM_CASE(le): INT_COMPARE(a <= b, set_type_int)
VM_CASE(lt): INT_COMPARE(a < b, set_type_int)
VM_CASE(ge): INT_COMPARE(a >= b, set_type_int)
VM_CASE(gt): INT_COMPARE(a > b, set_type_int)
VM_CASE(eq): INT_COMPARE(a == b, set_value_only)
VM_CASE(ne): INT_COMPARE(a != b, set_value_only)
VM_CASE(mulf): FLOAT_BINARY(farith::mul)
VM_CASE(divf): FLOAT_BINARY(farith::div)
VM_CASE(addf): FLOAT_BINARY(farith::add)
VM_CASE(subf): FLOAT_BINARY(farith::sub)
VM_CASE(lef): FLOAT_COMPARE(a <= b)
VM_CASE(ltf): FLOAT_COMPARE(a < b)
VM_CASE(gef): FLOAT_COMPARE(a >= b)
VM_CASE(gtf): FLOAT_COMPARE(a > b)
VM_CASE(eqf): FLOAT_COMPARE(a == b)
VM_CASE(nef): FLOAT_COMPARE(a != b)
VM_CASE(adds): {
    NEED(2);
    if (!string_join(top[-2], top[-1])) goto fault;
    --top;
    VM_NEXT;
}
VM_CASE(les):
VM_CASE(lts):
VM_CASE(ges):
VM_CASE(gts):
VM_CASE(eqs):
VM_CASE(nes): OBJECT_BINARY(string_compare(op(OPC()), top[-2], top[-1]))
VM_CASE(eqia):
VM_CASE(eqfa):
VM_CASE(eqsa): OBJECT_BINARY(array_binary(true, top[-2], top[-1]))
VM_CASE(neia):
VM_CASE(nefa):
VM_CASE(nesa): OBJECT_BINARY(array_binary(false, top[-2], top[-1]))

VM_CASE(lnot): {
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    slot_set_bits(t, slot_bits(t) == 0);
    VM_NEXT;
}
VM_CASE(bnot): {
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    slot_set_bits(t, ~slot_bits(t));
    VM_NEXT;
}
VM_CASE(neg): {
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    slot_set_bits(t, 0u - slot_bits(t));
    VM_NEXT;
}
VM_CASE(negf): {
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    slot_set_bits(t, slot_bits(t) ^ 0x80000000u);
    VM_NEXT;
}
VM_CASE(lnotf):
VM_CASE(plus):
VM_CASE(plusf):
    VM_NEXT;

VM_CASE(set_pop): {
    // The common cases at once: an int stored into an int local, or into a system or save variable
    // its hint finds.
    OPERANDS(8);
    uint16_t flags = uint16_t(load_u16le(p));
    if ((flags & ~0x00E0u) == var_flags(0, 0, 0, type_int, 0) && top > floor && slot_type(top[-1]) == type_int) {
        uint32_t scope = var_scope(flags);
        uint8_t* hint_at = p + 6;
        FAST_VAR(top - 1)
        if (v && slot_type(*v) <= type_float) {
            slot_set_name_hash(*v, HASH());
            slot_set_type(*v, type_int);
            slot_set_scope(*v, scope);
            slot_set_bits(*v, slot_bits(top[-1]));
            --top;
            p += 8;
            VM_NEXT;
        }
    }
}
VM_CASE(set):
VM_CASE(setf):
VM_CASE(setf_pop): {
    VAR_OPERAND();
    NEED(1);
    value_slot& t = top[-1];
    if ((OPC() & 0xF) == 0 && slot_type(t) == type_float) slot_set_int(t, float_to_int(slot_float(t)));
    if ((OPC() & 0xF) == 1 && slot_type(t) == type_int) slot_set_float(t, float(slot_int(t)));
    FAST_VAR(top - 1)
    if (v && (slot_type(t) | slot_type(*v)) <= type_float) {
        // Field by field: the top was written a moment ago, and copying it as a whole would wait for
        // those stores.
        uint32_t hash = HASH();
        slot_set_name_hash(*v, hash);
        slot_set_type(*v, slot_type(t));
        slot_set_scope(*v, scope);
        slot_set_bits(*v, slot_bits(t));
        if (OPC() >= uint16_t(op::set_pop)) {
            --top;
        } else {
            slot_set_name_hash(t, hash);
            slot_set_scope(t, scope);
        }
        VM_NEXT;
    }
    SAVE();
    if (!store_var(op(OPC()), flags, HASH(), hint_at)) goto fault_saved;
    goto resume;
}
VM_CASE(mulset):
VM_CASE(mulset_pop): INT_STORE(arith::mul)
VM_CASE(divset):
VM_CASE(divset_pop): INT_STORE(arith::div)
VM_CASE(modset):
VM_CASE(modset_pop): INT_STORE(arith::mod)
VM_CASE(addset):
VM_CASE(addset_pop): INT_STORE(arith::add)
VM_CASE(subset):
VM_CASE(subset_pop): INT_STORE(arith::sub)
VM_CASE(shlset):
VM_CASE(shlset_pop): INT_STORE(arith::shl)
VM_CASE(shrset):
VM_CASE(shrset_pop): INT_STORE(arith::shr)
VM_CASE(andset):
VM_CASE(andset_pop): INT_STORE(arith::band)
VM_CASE(xorset):
VM_CASE(xorset_pop): INT_STORE(arith::bxor)
VM_CASE(orset):
VM_CASE(orset_pop): INT_STORE(arith::bor)
VM_CASE(sets_pop):
    // The common case at once: a string moved into a local.
    OPERANDS(8);
    if (load_u16le(p) == var_flags(0, 0, scope_local, type_string, 0) && top > floor &&
        slot_type(top[-1]) == type_string) {
        value_slot* v = locals + int16_t(load_u16le(p + 6));
        if (v < lfloor || v >= top - 1) goto fault;
        value_release(v);
        --top;
        slot_set_name_hash(*v, load_u32le(p + 2));
        slot_set_object(*v, type_string, slot_handle(*top));
        slot_set_scope(*v, scope_local);
        p += 8;
        VM_NEXT;
    }
VM_CASE(sets):
VM_CASE(setia):
VM_CASE(setfa):
VM_CASE(setsa):
VM_CASE(mulsetf):
VM_CASE(divsetf):
VM_CASE(addsetf):
VM_CASE(addsets):
VM_CASE(subsetf):
VM_CASE(setia_pop):
VM_CASE(setfa_pop):
VM_CASE(setsa_pop):
VM_CASE(mulsetf_pop):
VM_CASE(divsetf_pop):
VM_CASE(addsetf_pop):
VM_CASE(addsets_pop):
VM_CASE(subsetf_pop): SLOW_STORE(store_var)
VM_CASE(setelem_pop):
    // The common case at once: an int stored into an int array through one index.
    OPERANDS(8);
    if ((load_u16le(p) & ~0x00E0u) == var_flags(0, 0, 0, type_int, 1) && top - floor >= 2 &&
        (slot_type(top[-1]) | slot_type(top[-2])) == type_int) {
        uint32_t scope = var_scope(uint16_t(load_u16le(p)));
        uint8_t* hint_at = p + 6;
        FAST_VAR(top - 2)
        array_object* a = v && slot_type(*v) == type_int_array ? array_find(slot_handle(*v), type_int_array) : nullptr;
        if (a && a->dim_outer != 0 && a->dim_middle != 0 && a->dim_inner != 0) {
            array_elements(a)[wrap_index(slot_int(top[-1]), a->dim_inner)] = slot_bits(top[-2]);
            top -= 2;
            p += 8;
            VM_NEXT;
        }
    }
VM_CASE(setelem):
VM_CASE(setelemf):
VM_CASE(setelems):
VM_CASE(mulsetelem):
VM_CASE(mulsetelemf):
VM_CASE(divsetelem):
VM_CASE(divsetelemf):
VM_CASE(modsetelem):
VM_CASE(addsetelem):
VM_CASE(addsetelemf):
VM_CASE(addsetelems):
VM_CASE(subsetelem):
VM_CASE(subsetelemf):
VM_CASE(shlsetelem):
VM_CASE(shrsetelem):
VM_CASE(andsetelem):
VM_CASE(xorsetelem):
VM_CASE(orsetelem):
VM_CASE(setelemf_pop):
VM_CASE(setelems_pop):
VM_CASE(mulsetelem_pop):
VM_CASE(mulsetelemf_pop):
VM_CASE(divsetelem_pop):
VM_CASE(divsetelemf_pop):
VM_CASE(modsetelem_pop):
VM_CASE(addsetelem_pop):
VM_CASE(addsetelemf_pop):
VM_CASE(addsetelems_pop):
VM_CASE(subsetelem_pop):
VM_CASE(subsetelemf_pop):
VM_CASE(shlsetelem_pop):
VM_CASE(shrsetelem_pop):
VM_CASE(andsetelem_pop):
VM_CASE(xorsetelem_pop):
VM_CASE(orsetelem_pop):
    SLOW_STORE(store_element)

VM_CASE(push):
    OPERANDS(4);
    PUSH_BITS(type_int, load_u32le(p));
    p += 4;
    VM_NEXT;
VM_CASE(pushf):
    OPERANDS(4);
    PUSH_BITS(type_float, load_u32le(p));
    p += 4;
    VM_NEXT;
VM_CASE(pushs): {
    OPERANDS(2);
    uint32_t n = load_u16le(p);
    OPERANDS(2 + n);
    const char* bytes = reinterpret_cast<const char*>(p + 2);
    // The operand holds its NUL; a text without one gets it added.
    uint32_t length = n > 0 && bytes[n - 1] == '\0' ? n - 1 : n;
    p += 2 + n;
    PUSH_BITS(type_string, string_create(bytes, length));
    VM_NEXT;
}
VM_CASE(load): {
    OPERANDS(8);
    // The common case at once: an int local without step or unary operator.
    if (load_u16le(p) == var_flags(0, 0, scope_local, type_int, 0)) {
        value_slot* v = locals + int16_t(load_u16le(p + 6));
        if (v < lfloor || v >= top) goto fault;
        if (slot_type(*v) == type_int) {
            p += 8;
            PUSH_BITS(type_int, slot_bits(*v));
            VM_NEXT;
        }
    }
    VAR_OPERAND();
    uint32_t type = var_type(flags);
    FAST_VAR(top)
    if (v && slot_type(*v) == type) {
        if (type <= type_float) {
            uint32_t bits;
            if ((flags & 0x1F) == 0)
                bits = slot_bits(*v);
            else
                bits = type == type_int ? int_load(*v, flags) : float_load(*v, flags);
            PUSH_BITS(type, bits);
        } else {
            value_copy_ref(top, v);
            slot_set_scope(*top, scope_local);
            ++top;
            GROWN()
        }
        VM_NEXT;
    }
    SAVE();
    if (!load_var(flags, HASH(), hint_at)) goto fault_saved;
    goto resume;
}
VM_CASE(loadelem): {
    VAR_OPERAND();
    (void)scope;
    SAVE();
    if (!load_element(flags, HASH(), hint_at)) goto fault_saved;
    goto resume;
}
VM_CASE(pop):
    NEED(1);
    --top;
    if (type_holds_object(slot_type(*top))) value_release(top);
    VM_NEXT;
VM_CASE(ftoi): {
    NEED(1);
    value_slot& t = top[-1];
    if (slot_type(t) == type_float)
        slot_set_int(t, float_to_int(slot_float(t)));
    else
        numeric_fixup(t);
    VM_NEXT;
}
VM_CASE(itof): {
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    if (slot_type(t) == type_int) slot_set_float(t, float(slot_int(t)));
    VM_NEXT;
}
VM_CASE(locals): {
    OPERANDS(2);
    uint32_t n = load_u16le(p);
    OPERANDS(2 + n);
    const uint8_t* types = p + 2;
    if (!valid_types(types, n)) goto fault;
    // Numbers at once; strings and arrays are made by the slow path.
    uint32_t k = 0;
    while (k < n && types[k] <= type_float) {
        PUSH_BITS(types[k], 0);
        ++k;
    }
    if (k == n) {
        p += 2 + n;
        VM_NEXT;
    }
    p += 2 + n;
    SAVE();
    for (; k < n; ++k) push_default(types[k]);
    goto resume;
}
VM_CASE(args): {
    OPERANDS(2);
    uint32_t n = load_u16le(p);
    OPERANDS(2 + n);
    const uint8_t* types = p + 2;
    if (!valid_types(types, n)) goto fault;
    // Enough arguments of the declared types: nothing to do.
    if (locals - lfloor >= std::ptrdiff_t(1 + n) && locals <= top && slot_type(locals[-1]) == type_int &&
        slot_int(locals[-1]) >= int32_t(n)) {
        uint32_t k = 0;
        while (k < n && slot_type(locals[-2 - std::ptrdiff_t(k)]) == types[k]) ++k;
        if (k == n) {
            p += 2 + n;
            VM_NEXT;
        }
    }
    p += 2 + n;
    SAVE();
    if (!check_args(types, n)) goto fault_saved;
    goto resume;
}

VM_CASE(jmp): {
    OPERANDS(4);
    REL_TARGET(target);
    JUMP_TO(target);
    VM_NEXT;
}
#define CONDITIONAL_JUMP(when) \
    { \
        OPERANDS(4); \
        NEED(1); \
        REL_TARGET(target); \
        p += 4; \
        value_slot& t = *--top; \
        bool is_true; \
        if (slot_type(t) == type_int) { \
            is_true = slot_int(t) != 0; \
        } else { \
            is_true = truth(t); \
            if (type_holds_object(slot_type(t))) value_release(&t); \
        } \
        if (is_true == (when)) JUMP_TO(target); \
        VM_NEXT; \
    }
VM_CASE(jt): CONDITIONAL_JUMP(true)
VM_CASE(jf): CONDITIONAL_JUMP(false)
#undef CONDITIONAL_JUMP
VM_CASE(switch_): {
    OPERANDS(4);
    NEED(1);
    REL_TARGET(target);
    value_slot moved = *--top;
    slot_set_name_hash(moved, switch_value_hash);
    slot_set_scope(moved, scope_thread);
    if (!var_set(moved, nullptr)) value_release(&moved);
    JUMP_TO(target);
    VM_NEXT;
}
VM_CASE(case_):
VM_CASE(casegt):
VM_CASE(caselt):
VM_CASE(casele):
VM_CASE(casege): {
    OPERANDS(4);
    NEED(1);
    REL_TARGET(target);
    p += 4;
    value_slot key{};
    slot_set_name_hash(key, switch_value_hash);
    slot_set_scope(key, scope_thread);
    const value_slot* sv = var_find(key, nullptr);
    value_slot zero{};
    int c = compare_values(top[-1], sv ? *sv : zero);
    bool stay;
    switch (op(OPC())) {
    case op::case_: stay = c == 0; break;
    case op::casegt: stay = c == 1; break;
    case op::caselt: stay = c == -1; break;
    case op::casele: stay = c == -1 || c == 0; break;
    default: stay = c == 0 || c == 1; break;
    }
    if (!stay) JUMP_TO(target);
    VM_NEXT;
}
VM_CASE(table): {
    OPERANDS(2);
    int32_t n = int16_t(load_u16le(p));
    if (n <= 0) goto fault;
    OPERANDS(2 + 4 * uint32_t(n));
    NEED(1);
    value_slot& t = top[-1];
    numeric_fixup(t);
    int32_t k = slot_int(t);
    if (k < 0 || k >= n) k = n - 1;
    const uint8_t* entry = p + 2 + 4 * uint32_t(k);
    int64_t target = int64_t(entry + 4 - code) + int32_t(load_u32le(entry));
    if (uint64_t(target) >= uint64_t(end - code)) goto fault;
    --top;
    JUMP_TO(code + target);
    VM_NEXT;
}

VM_CASE(call):
VM_CASE(call_pop):
    OPERANDS(10);
    // A fused argument goes on here: installing found the call's operands inside the code.
call_operands_fit: {
    uint32_t hash = load_u32le(p);
    uint8_t* cache_at = p + 4;
    int32_t argc = int16_t(load_u16le(p + 8));
    p += 10;
    // The common case at once: a function of this code already in the cache, a frame to spare, a
    // stack that need not grow for the argument count, and no exit request waiting.
    uint32_t target = load_u32le(cache_at);
    if (argc >= 0 && top - floor >= argc && target - range->start < range->size && !range->retired &&
        fr + 1 < th->frames + max_call_frames && top + 1 < limit && !os_exit_requested()) {
        slot_set_type(*top, type_int);
        slot_set_scope(*top, scope_local);
        slot_set_bits(*top, uint32_t(argc));
        ++top;
        // The callee's locals start at the stack top; the caller's stack ends below the count and
        // the arguments.
        const uint32_t sp = uint32_t(top - th->stack.slots);
        fr->ip = range->start + uint32_t(p - code);
        fr->sp = sp - uint32_t(argc) - 1;
        fr->discard_result = OPC() == uint16_t(op::call_pop);
        call_frame_start(fr[1], target, sp, fr->line);
        floor = lfloor = th->stack.slots + fr->sp;
        ++fr;
        p = code + (target - range->start);
        locals = top;
        // A function that opens with its argument check: done here when the arguments pass it (the
        // fuzz build's budget pays for it as the step it was). Where installing found the check well
        // formed, only the argument count and types are left to compare.
        if ((fused_map[p - code] & fused_map_checked_entry) && CALL_STEP_PAID()) {
            uint32_t n = load_u16le(p + 2);
            const uint8_t* types = p + 4;
            if (uint32_t(argc) >= n) {
                uint32_t k = 0;
                while (k < n && slot_type(top[-2 - std::ptrdiff_t(k)]) == types[k]) ++k;
                if (k == n) {
                    p += 4 + n;
                    CALL_STEP_PAY();
                }
            }
        } else if (load_u16le(p) == uint16_t(op::args) && end - p >= 4 && CALL_STEP_PAID()) {
            uint32_t n = load_u16le(p + 2);
            const uint8_t* types = p + 4;
            if (uint32_t(end - p) >= 4 + n && uint32_t(argc) >= n) {
                // A type byte equal to an argument's type is a valid one, so matching all of them
                // also makes the check's own test of the bytes.
                uint32_t k = 0;
                while (k < n && slot_type(top[-2 - std::ptrdiff_t(k)]) == types[k] && types[k] <= type_string_array) ++k;
                if (k == n) {
                    p += 4 + n;
                    CALL_STEP_PAY();
                }
            }
        }
        VM_NEXT;
    }
    SAVE();
    if (!call_function(hash, cache_at, argc, op(OPC()) == op::call_pop, range)) goto fault_saved;
    // A call is the other place a loop that never waits may pass (recursion): see JUMP_TO.
    if (stop_code == stop_run && os_exit_requested()) set_stop_code(stop_yield);
    // A call into the same code goes on at once with the new frame.
    if (stop_code == stop_run && current_frame->ip - range->start < range->size) {
        fr = current_frame;
        p = code + (fr->ip - range->start);
        if (!(fused_map[p - code] & fused_map_start)) table = dispatch_checked;
        top = th->stack.slots + fr->sp;
        floor = lfloor = th->stack.slots + fr[-1].sp;
        locals = th->stack.slots + fr->base;
        limit = th->stack.slots + (th->stack.capacity - value_stack_headroom);
        VM_NEXT;
    }
    goto resume;
}
VM_CASE(ret):
    // A plain return to a caller in the same code, at once: the callee's entries above the caller's
    // stack top are released, but its top entry, the result, which moves down unless discarded.
    if (fr->return_hook == 0 && fr > th->frames) {
        call_frame* caller = fr - 1;
        value_slot* low = th->stack.slots + caller->sp;
        if (top < low) top = low;
        if (caller->discard_result) {
            release_entries(low, top);
        } else if (top == low) {
            slot_set_int(*low, 0);
            slot_set_scope(*low, scope_local);
            ++low;
        } else {
            // The result is read after the entries below it are released (its own entry is not one of
            // them), so that nothing of it waits in a register across the releases. Word by word: it
            // was stored a moment ago, and a 16-byte copy would wait for those stores.
            release_entries(low, top - 1);
            slot_move_words(*low, top[-1]);
            ++low;
        }
        caller->sp = uint32_t(low - th->stack.slots);
        fr = caller;
        if (caller->ip != 0 && caller->ip - range->start < range->size) {
            // A caller that native code left inside an operand goes on with the checked table.
            p = code + (caller->ip - range->start);
            if (!(fused_map[p - code] & fused_map_start)) table = dispatch_checked;
            top = low;
            // frame_floor and local_floor, from the frame below the caller at hand.
            if (caller > th->frames) {
                floor = lfloor = th->stack.slots + caller[-1].sp;
            } else {
                floor = th->stack.slots + 1;
                lfloor = th->stack.slots;
            }
            locals = th->stack.slots + caller->base;
            VM_NEXT;
        }
        SYNC_FRAME();
        goto reload;
    }
    SAVE();
    do_return(range->start + uint32_t(at - code));
    goto resume;
VM_CASE(builtin):
VM_CASE(builtin_pop): {
    OPERANDS(6);
    uint32_t id = load_u32le(p);
    int32_t argc = int16_t(load_u16le(p + 4));
    p += 6;
    if (argc < 0) goto fault;
    NEED(uint32_t(argc));
    SAVE();
    builtin_invoke(id, argc, op(OPC()) == op::builtin_pop);
    goto resume;
}

VM_CASE(line): {
    OPERANDS(2);
    int32_t line = int16_t(load_u16le(p));
    p += 2;
    fr->line = line;
    int old = mark_frame_line(th, fr, range, line);
    SAVE();
    line_step(range, line, old);
    // The hooks flag and report; unless one of them moved the thread on, the run goes on as it stood.
    if (stop_code == stop_run && current_thread == th && current_frame == fr &&
        fr->ip == range->start + uint32_t(p - code)) {
        top = th->stack.slots + fr->sp;
        floor = th->stack.slots + frame_floor(th);
        lfloor = th->stack.slots + local_floor(th);
        locals = th->stack.slots + fr->base;
        limit = th->stack.slots + (th->stack.capacity - value_stack_headroom);
        VM_NEXT;
    }
    goto resume;
}
VM_CASE(ondecide):
VM_CASE(onskip):
VM_CASE(oncancel): {
    OPERANDS(4);
    REL_TARGET(target);
    p += 4;
    uint32_t address = range->start + uint32_t(target - code);
    uint32_t& slot = op(OPC()) == op::ondecide ? fr->on_decide : op(OPC()) == op::onskip ? fr->on_skip : fr->on_cancel;
    uint32_t& stamp = op(OPC()) == op::ondecide ? th->stamp_decide : op(OPC()) == op::onskip ? th->stamp_skip : th->stamp_cancel;
    slot = address;
    if (stamp) {
        p = target;
        take_target(fr, slot, stamp);
    }
    VM_NEXT;
}
VM_CASE(onclick): {
    OPERANDS(4);
    REL_TARGET(target);
    p += 4;
    uint32_t address = range->start + uint32_t(target - code);
    fr->on_decide = fr->on_skip = fr->on_cancel = address;
    if (th->stamp_decide) {
        p = target;
        take_target(fr, fr->on_decide, th->stamp_decide);
    }
    if (th->stamp_skip) {
        p = target;
        take_target(fr, fr->on_skip, th->stamp_skip);
    }
    if (th->stamp_cancel) {
        p = target;
        take_target(fr, fr->on_cancel, th->stamp_cancel);
    }
    VM_NEXT;
}
VM_CASE(clearclick):
    fr->on_decide = fr->on_skip = fr->on_cancel = 0;
    VM_NEXT;
VM_CASE(setbreak): {
    OPERANDS(4);
    REL_TARGET(target);
    p += 4;
    fr->break_target = range->start + uint32_t(target - code);
    VM_NEXT;
}
VM_CASE(break_): {
    SAVE();
    for (int32_t d = th->depth; d >= 0; --d) {
        call_frame& f = th->frames[d];
        if (f.break_target > f.ip) {
            f.ip = f.break_target;
            f.break_target = 0;
            f.wait_deadline = 0;
            f.wait_frame_count = 0;
            break;
        }
    }
    goto resume;
}
VM_CASE(onreturn): {
    OPERANDS(4);
    REL_TARGET(target);
    p += 4;
    fr->return_hook = range->start + uint32_t(target - code);
    fr->wait_deadline = 0;
    fr->wait_frame_count = 0;
    VM_NEXT;
}

VM_CASE(text):
VM_CASE(escape): {
    OPERANDS(2);
    uint32_t n = load_u16le(p);
    OPERANDS(2 + n);
    const char* bytes = reinterpret_cast<const char*>(p + 2);
    p += 2 + n;
    auto hook = op(OPC()) == op::text ? text_hooks.add_text : text_hooks.control_escape;
    SAVE();
    hook(bytes, uint16_t(n));
    goto resume;
}
VM_CASE(msg):
    SAVE();
    if (text_hooks.message_step(2) && stop_code == stop_run) set_stop_code(stop_yield);
    goto resume;

// The compare and jump cases, one per operator of fused_compares (name, comparison), for jf and jt.
#define VM_FUSED_COMPARES(X) X(lt, a < b) X(le, a <= b) X(gt, a > b) X(ge, a >= b) X(eq, a == b) X(ne, a != b)
#define VM_CMP_JF_CASE(name, expr) VM_CASE(fz_cmp_##name): FUSED_CMP_JUMP(expr, false)
#define VM_CMP_JT_CASE(name, expr) VM_CASE(fz_cmpt_##name): FUSED_CMP_JUMP(expr, true)
VM_FUSED_COMPARES(VM_CMP_JF_CASE)
VM_FUSED_COMPARES(VM_CMP_JT_CASE)
#undef VM_CMP_JT_CASE
#undef VM_CMP_JF_CASE
#undef VM_FUSED_COMPARES
// The cases of the families of fused_arith: the name in the case's label, the arith kind, the
// operator's own case.
#define VM_FUSED_ARITH(X) \
    X(add, add, add) X(sub, sub, sub) X(mul, mul, mul) X(div, div, div) X(mod, mod, mod) X(and, band, and_) \
    X(or, bor, or_) X(xor, bxor, xor_) X(shl, shl, shl) X(shr, shr, shr)
#define VM_LOCAL_IMM_CASE(name, kind, head) VM_CASE(fz_imm_##name): FUSED_LOCAL_IMM(arith::kind)
#define VM_OP_SET_CASE(name, kind, head) VM_CASE(fz_set_##name): FUSED_OP_SET(arith::kind, vm_##head)
VM_FUSED_ARITH(VM_LOCAL_IMM_CASE)
VM_FUSED_ARITH(VM_OP_SET_CASE)
#undef VM_OP_SET_CASE
#undef VM_LOCAL_IMM_CASE
VM_CASE(fz_step_add): FUSED_LOCAL_STEP(arith::add)
VM_CASE(fz_step_sub): FUSED_LOCAL_STEP(arith::sub)
VM_CASE(fz_concat_store): {
    // load string local; load string local; adds; sets_pop string local (32 bytes). The two strings
    // are read where they stand, without the copies the loads would make; the loads' copies would
    // leave their variables' name words in the two entries above the top, and so does this.
    value_slot* a = locals + int16_t(load_u16le(at + 8));
    value_slot* b = locals + int16_t(load_u16le(at + 18));
    value_slot* c = locals + int16_t(load_u16le(at + 30));
    if (a < lfloor || a >= top || b < lfloor || b >= top || c < lfloor || c >= top || top + 2 >= limit ||
        slot_type(*a) != type_string || slot_type(*b) != type_string)
        goto vm_load;
    std::string_view left = bytes_of(*a), right = bytes_of(*b);
    if (left.size() > string_max_length || right.size() > string_max_length - left.size()) goto vm_load;
    FUSED_STEPS(4, vm_load);
    slot_set_name_hash(top[0], slot_name_hash(*a));
    slot_set_name_hash(top[1], slot_name_hash(*b));
    // A destination that is the only holder of its string takes the text into its own block.
    if (slot_type(*c) != type_string || !string_join_in_place(slot_handle(*c), left, right)) {
        uint32_t joined = string_create_joined(left, right);
        value_release(c);
        slot_set_object(*c, type_string, joined);
    }
    slot_set_name_hash(*c, load_u32le(at + 26));
    slot_set_scope(*c, scope_local);
    p += 30;
    VM_NEXT;
}
VM_CASE(fz_load_ret): {
    // load int local; ret: the load at once, then the return's own case.
    FUSED_INT_LOCAL(v, vm_load);
    FUSED_STEPS(2, vm_load);
    PUSH_ROOM(type_int, slot_bits(*v));
    p += 10;
    at += 10;
    goto vm_ret;
}

VM_CASE(fz_local_set): {
    // load int local; set_pop int variable (18 bytes; the store's flag word at +12): the local's value
    // stored at once where the store's fast path would take it. A store that would fault runs plain,
    // so that it faults at its own address.
    FUSED_INT_LOCAL(v, vm_load);
    uint32_t scope = var_scope(uint16_t(load_u16le(at + 12)));
    uint8_t* hint_at = const_cast<uint8_t*>(at) + 18;
    value_slot* w = nullptr;
    if (scope == scope_local) {
        w = locals + int16_t(load_u16le(hint_at));
        if (w < lfloor || w >= top) goto vm_load;
    } else {
        w = var_hinted(scope == scope_system ? system_vars : save_vars, HASH(), int16_t(load_u16le(hint_at)));
    }
    if (!w || slot_type(*w) > type_float) goto vm_load;
    FUSED_STEPS(2, vm_load);
    slot_set_name_hash(*w, HASH());
    slot_set_type(*w, type_int);
    slot_set_scope(*w, scope);
    slot_set_bits(*w, slot_bits(*v));
    p += 18;
    VM_NEXT;
}
VM_CASE(fz_jump):
    // jmp (6 bytes) whose target installing found inside the code.
    JUMP_TO(const_cast<uint8_t*>(at) + 6 + int32_t(load_u32le(at + 2)));
    VM_NEXT;
#define VM_PUSH_OP_CASE(name, kind, head) VM_CASE(fz_push_##name): FUSED_PUSH_OP(arith::kind)
#define VM_LOAD_IMM_CASE(name, kind, head) VM_CASE(fz_load_##name): FUSED_LOAD_IMM(arith::kind)
#define VM_OP_RET_CASE(name, kind, head) VM_CASE(fz_ret_##name): FUSED_OP_RET(arith::kind, vm_##head)
VM_FUSED_ARITH(VM_PUSH_OP_CASE)
VM_FUSED_ARITH(VM_LOAD_IMM_CASE)
VM_FUSED_ARITH(VM_OP_RET_CASE)
#undef VM_OP_RET_CASE
#undef VM_LOAD_IMM_CASE
#undef VM_PUSH_OP_CASE
#undef VM_FUSED_ARITH
VM_CASE(fz_imm_call_add): FUSED_IMM_CALL(arith::add)
VM_CASE(fz_imm_call_sub): FUSED_IMM_CALL(arith::sub)

vm_fused_check:
    // A fused code met off the decoded path: run as one where installing wrote it, else no opcode.
    if (!(fused_map[at - code] & fused_map_site)) goto vm_unknown;
    goto* dispatch[slot_of_code[OPC()]];

vm_unknown:
    if (end - at < 2) goto fault;
    SAVE();
    report_error("コード[%04X]は定義されていません", unsigned(OPC()));
    goto resume;

resume:
    if (stop_code != stop_run) return;
    goto reload;

fault:
    fr->sp = uint32_t(top - th->stack.slots);
fault_saved:
    SYNC_FRAME();
    fr->ip = range->start + uint32_t(at - code);
    code_fault(fr->ip);

#undef VM_CASE
#undef VM_BUDGET
#undef VM_NEXT
#undef OPC
#undef SAVE
#undef SYNC_FRAME
#undef NEED
#undef OPERANDS
#undef GROWN
#undef PUSH_BITS
#undef PUSH_ROOM
#undef REL_TARGET
#undef JUMP_TO
#undef VAR_OPERAND
#undef HASH
#undef FAST_VAR
#undef INT_BINARY
#undef INT_COMPARE
#undef FLOAT_BINARY
#undef FLOAT_COMPARE
#undef OBJECT_BINARY
#undef INT_STORE
#undef SLOW_STORE
#undef FUSED_STEPS
#undef CALL_STEP_PAID
#undef CALL_STEP_PAY
#undef FUSED_INT_LOCAL
#undef FUSED_SET_TARGET
#undef FUSED_STORE_INT
#undef FUSED_CMP_JUMP
#undef FUSED_LOCAL_IMM
#undef FUSED_OP_SET
#undef FUSED_LOCAL_STEP
#undef FUSED_PUSH_OP
#undef FUSED_LOAD_IMM
#undef FUSED_IMM_CALL
#undef FUSED_OP_RET
#undef set_type_int
#undef set_value_only
}


}  // namespace

void vm_run() {
    thread* t = current_thread;
    if (!t || !thread_in_list(t)) return;
    set_stop_code(stop_run);
    interpret();
    t = current_thread;
    if (t && t->state == thread_dead) {
        if (t->id == 0) set_stop_code(stop_end);
        thread_free(t);
    }
}

int16_t read_code_i16() {
    call_frame* f = current_frame;
    if (!f) return 0;
    const code_range* r = code_locate(f->ip);
    // The operand as loaded: the word may lie where fusion rewrote an opcode.
    if (!r || r->size - (f->ip - r->start) < 2) {
        report_error(fault_message, f->ip);
        return 0;
    }
    int16_t v = int16_t(code_original_u16(*r, f->ip - r->start));
    f->ip += 2;
    return v;
}

int vm_string_compare(const char* a, const char* b) {
    auto pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;;) {
        uint32_t ca = next_folded(pa), cb = next_folded(pb);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}
