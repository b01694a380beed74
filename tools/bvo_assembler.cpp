/*
 * Turns assembly text into script object files and object files back into that text. Assembling
 * goes line by line: tokenize splits a line, statement takes its labels, and directive or
 * emit_instruction add to the shared assembler state. Labels may be used before they are defined,
 * so jumps, function offsets and the entry are filled in after the last line, and then the header,
 * function table and code are written. The first error is kept and stops the work. Disassembling
 * decodes the code into items, gathers the jump targets as labels and only then prints, choosing
 * forms that the assembler reads back to the same bytes.
 */
#include "tools/bvo_assembler.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "core/files/crc.h"
#include "core/vm/opcodes.h"
#include "core/vm/script_object.h"
#include "core/vm/value.h"
#include "platform/sjis.h"

namespace {

// --- Tokens.

enum class token_kind { word, text, open, close };

// For a quoted text, the string holds the bytes after escapes are replaced. The kind keeps it
// apart from a bare word of the same spelling, so a quoted "save" is not a keyword.
struct token {
    token_kind kind;
    std::string text;
};

// When error is set, tokens holds just what came before the fault and is not used.
struct line_tokens {
    std::vector<token> tokens;
    std::string error;
};

// A comma separates like a blank, so operands may be written with or without commas. The carriage
// return is here for lines that end in CR LF.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// Gives -1 for anything else, which the \x escape uses to detect missing digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works on Shift-JIS bytes. A semicolon outside quotes starts a comment that runs to the end of
// the line.
line_tokens tokenize(std::string_view line) {
    line_tokens out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (is_space(c)) {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '(' || c == ')') {
            out.tokens.push_back({c == '(' ? token_kind::open : token_kind::close, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Two-byte characters are copied whole before the quote and escape tests, because
                // their second byte can be 0x5C, the code of a backslash. The pair 0x83 0x5C must
                // not start an escape.
                std::size_t n = sjis_char_len(line, i);
                if (n == 2) {
                    text.append(line.substr(i, 2));
                    i += 2;
                    continue;
                }
                char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d != '\\') {
                    text.push_back(d);
                    ++i;
                    continue;
                }
                // A backslash at the very end of the line has nothing to escape; the text stays
                // unclosed and is reported as such below.
                if (i + 1 >= line.size()) break;
                char e = line[i + 1];
                i += 2;
                switch (e) {
                case 'n': text.push_back('\n'); break;
                case 'r': text.push_back('\r'); break;
                case 't': text.push_back('\t'); break;
                case '0': text.push_back('\0'); break;
                case '"': text.push_back('"'); break;
                case '\\': text.push_back('\\'); break;
                // Takes exactly two digits: \x414 is the byte 0x41 followed by the character 4.
                case 'x': {
                    int h = i < line.size() ? hex_digit(line[i]) : -1;
                    int l = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
                    if (h < 0 || l < 0) {
                        out.error = "\\x needs two hex digits";
                        return out;
                    }
                    text.push_back(char(h * 16 + l));
                    i += 2;
                    break;
                }
                default: out.error = std::string("unknown escape \\") + e; return out;
                }
            }
            if (!closed) {
                out.error = "text without its closing quote";
                return out;
            }
            out.tokens.push_back({token_kind::text, std::move(text)});
        } else {
            // A word has at least one character, since the separators were handled above. Code
            // that looks at text[0] of a word relies on this.
            std::size_t s = i;
            while (i < line.size()) {
                std::size_t n = sjis_char_len(line, i);
                if (n == 1 && (is_space(line[i]) || line[i] == ';' || line[i] == '"' || line[i] == '(' ||
                               line[i] == ')'))
                    break;
                i += n;
            }
            out.tokens.push_back({token_kind::word, std::string(line.substr(s, i - s))});
        }
    }
    return out;
}

// --- The assembler's state.

struct fixup {
    uint32_t at;   // where the i32 goes
    uint32_t end;  // the offset it counts from
    std::string label;
    // Kept because an unknown label is noticed only after the whole source has been read.
    int line;
};

// When label is set, offset is a placeholder until bvo_assemble resolves it.
struct function_decl {
    uint32_t hash;
    std::string label;  // empty: offset is given
    uint32_t offset;
    int line;
};

// The state of one assembly run. The code is kept plain here; scrambling and the damage settings
// are applied when the file is written, so labels and fixups count in plain code bytes.
struct assembler {
    std::vector<uint8_t> code;
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, uint32_t, std::less<>> labels;
    std::vector<fixup> fixups;
    std::vector<function_decl> functions;
    std::string entry_label;
    // An object whose source has no .entry keeps this value.
    uint32_t entry = object_no_entry;
    bool entry_set = false;
    uint32_t lines = 0;
    std::string magic = std::string(object_magic_plain, 16);
    bool scrambled = false;
    // Values set by .damage to write a deliberately wrong file. Unset means that the true count
    // and size are written and nothing is cut off.
    std::optional<uint32_t> damage_count, damage_size;
    std::optional<int64_t> damage_truncate;
    int line = 0;
    std::string error;
    std::set<uint32_t> known_builtins;  // empty: built-in names are not checked
    std::vector<std::string> warnings;

    // Keeps the first error, as later ones may just follow from it. Returning false lets a parser
    // end with "return a.fail(...)".
    bool fail(std::string what) {
        if (error.empty()) error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // The put functions keep the low bits of v, so a negative number converted to uint32_t comes
    // out in two's complement: -1 as a 16-bit value is written FF FF. Ranges are checked by the
    // callers.
    void put8(uint32_t v) { byte_writer{code}.u8(uint8_t(v)); }
    void put16(uint32_t v) { byte_writer{code}.u16(uint16_t(v)); }
    void put32(uint32_t v) { byte_writer{code}.u32(v); }
    uint32_t here() const { return uint32_t(code.size()); }
};

// A cursor over the tokens of one statement.
struct cursor {
    // A reference, so the token vector must outlive the cursor.
    const std::vector<token>& t;
    std::size_t i;
    bool done() const { return i >= t.size(); }
    const token* peek() const { return done() ? nullptr : &t[i]; }
    bool word_is(std::string_view w) const { return peek() && peek()->kind == token_kind::word && peek()->text == w; }
};

// Reads an optional sign, then decimal or 0x digits. The magnitude may reach 0xFFFFFFFF with
// either sign, so callers that need a narrower range check it themselves.
std::optional<int64_t> parse_number_word(std::string_view w) {
    bool negative = false;
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
        negative = w[0] == '-';
        w.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this and stays decimal, where the x makes it fail below.
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    if (w.empty()) return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
    // The whole word must be used up, so "12abc" is refused. A second sign fails too, since
    // from_chars accepts no minus for an unsigned type.
    if (ec != std::errc() || p != w.data() + w.size() || v > 0xFFFFFFFFull) return std::nullopt;
    return negative ? -int64_t(v) : int64_t(v);
}

// The id is the CRC of the name inside a fixed frame: Foo is hashed as "$Foo@BRIVEL_INTER". The
// disassembler uses the same function to check the names it prints.
uint32_t builtin_hash(std::string_view name) { return crc32_str("$" + std::string(name) + "@BRIVEL_INTER"); }

// The id of a built-in named in the source. A name that no known built-in answers still assembles: the
// program reports such an id when the call runs, and a game may call a built-in of a part of the
// engine that this build lacks.
uint32_t named_builtin(assembler& a, std::string_view name) {
    uint32_t id = builtin_hash(name);
    if (!a.known_builtins.empty() && !a.known_builtins.count(id))
        a.warnings.push_back("line " + std::to_string(a.line) + ": unknown built-in " + std::string(name));
    return id;
}

// A name token: a word or text hashed as written, or #HEX.
std::optional<uint32_t> parse_name(assembler& a, cursor& c, bool builtin_name) {
    const token* t = c.peek();
    if (!t || (t->kind != token_kind::word && t->kind != token_kind::text)) {
        a.fail("a name is missing");
        return std::nullopt;
    }
    ++c.i;
    // Only a bare word can be a raw hash; a quoted "#12" is hashed as text, and so is a lone #.
    // The digits go through parse_number_word, so #16 and #0x10 mean the same hash.
    if (t->kind == token_kind::word && t->text.size() > 1 && t->text[0] == '#') {
        std::optional<int64_t> v = parse_number_word(t->text.substr(1));
        if (!v || *v < 0) {
            a.fail("bad raw hash " + t->text);
            return std::nullopt;
        }
        return uint32_t(*v);
    }
    return builtin_name ? named_builtin(a, t->text) : crc32_str(t->text);
}

// A number: a numeric word, crc(...) or builtin(...). Range [-2^31, 2^32).
std::optional<int64_t> parse_value(assembler& a, cursor& c) {
    const token* t = c.peek();
    if (!t || t->kind != token_kind::word) {
        a.fail("a number is missing");
        return std::nullopt;
    }
    // The word is a call only when a parenthesis follows. Parentheses are tokens of their own, so
    // blanks around them do not matter, and the argument may be a word or a quoted text.
    if ((t->text == "crc" || t->text == "builtin") && c.i + 1 < c.t.size() && c.t[c.i + 1].kind == token_kind::open) {
        bool is_builtin = t->text == "builtin";
        c.i += 2;
        const token* arg = c.peek();
        if (!arg || arg->kind == token_kind::open || arg->kind == token_kind::close) {
            a.fail("crc(...) and builtin(...) need a text");
            return std::nullopt;
        }
        std::string text = arg->text;
        ++c.i;
        if (!c.peek() || c.peek()->kind != token_kind::close) {
            a.fail("missing )");
            return std::nullopt;
        }
        ++c.i;
        return int64_t(is_builtin ? named_builtin(a, text) : crc32_str(text));
    }
    std::optional<int64_t> v = parse_number_word(t->text);
    // Only the lower bound needs a test, because parse_number_word already refuses magnitudes
    // above 0xFFFFFFFF.
    if (!v || *v < INT32_MIN) {
        a.fail("bad number " + t->text);
        return std::nullopt;
    }
    ++c.i;
    return v;
}

// Digits, signs and # are left out, which is how a jump target, a function offset or an entry is
// told apart from a number. Bytes from 0x80 up let a name begin with a Shift-JIS character.
bool label_start(char ch) {
    unsigned char u = uint8_t(ch);
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == '$' || ch == '@' ||
           ch == '.' || u >= 0x80;
}

// A jump target at the current end of code + field_end: a label (fixed up later) or a raw offset.
bool emit_target(assembler& a, cursor& c, uint32_t counted_from) {
    const token* t = c.peek();
    if (!t || t->kind != token_kind::word) return a.fail("a jump target is missing");
    ++c.i;
    if (label_start(t->text[0])) {
        // The fixup takes the offset before the placeholder is written, so at points at the four
        // bytes that bvo_assemble overwrites later.
        a.fixups.push_back({a.here(), counted_from, t->text, a.line});
        a.put32(0);
        return true;
    }
    std::optional<int64_t> v = parse_number_word(t->text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return a.fail("bad jump target " + t->text);
    // A number is stored as it stands: it is a distance from counted_from, not an address in the
    // code.
    a.put32(uint32_t(int32_t(*v)));
    return true;
}

// The position in the list is the type code, so the order must stay the same as in type_names,
// which the disassembler prints from.
std::optional<uint32_t> type_code(std::string_view w) {
    static constexpr std::string_view names[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
    for (uint32_t i = 0; i < 6; ++i)
        if (w == names[i]) return i;
    return std::nullopt;
}

// The type a store or load implies, and its default index count.
void default_var_type(std::string_view mnemonic, uint32_t* type, uint32_t* indices) {
    // The _pop ending goes first, so that the type letters are at the end. A mnemonic ending in
    // elemf_pop then gives float with one index, and one ending in setsa gives string[] with none.
    if (mnemonic.ends_with("_pop")) mnemonic.remove_suffix(4);
    *type = type_int;
    *indices = 0;
    std::size_t at = mnemonic.find("elem");
    std::string_view suffix;
    if (at != std::string_view::npos) {
        *indices = 1;
        suffix = mnemonic.substr(at + 4);
    } else if ((at = mnemonic.find("set")) != std::string_view::npos) {
        suffix = mnemonic.substr(at + 3);
    }
    // An empty or unknown suffix leaves the type at int.
    if (suffix == "f") *type = type_float;
    else if (suffix == "s") *type = type_string;
    else if (suffix == "ia") *type = type_int_array;
    else if (suffix == "fa") *type = type_float_array;
    else if (suffix == "sa") *type = type_string_array;
}

// Reads the words of a variable operand in any order; where two words set the same thing, the
// later one counts. The result is 8 bytes: flags (u16), hash (u32), hint (i16).
bool emit_var(assembler& a, cursor& c, std::string_view mnemonic) {
    uint32_t type, indices, step = 0, unary = 0, scope = scope_system;
    default_var_type(mnemonic, &type, &indices);
    bool scope_given = false;
    uint32_t hash = 0;
    // The value when no hint is given; var_text leaves a hint of -1 out for the same reason.
    int32_t hint = -1;
    std::optional<uint32_t> raw_flags;
    while (!c.done()) {
        const token* t = c.peek();
        if (t->kind != token_kind::word) return a.fail("unexpected text in a variable operand");
        const std::string& w = t->text;
        if (w == "system" || w == "save" || w == "thread") {
            ++c.i;
            scope = w == "system" ? scope_system : w == "save" ? scope_save : scope_thread;
            scope_given = true;
            std::optional<uint32_t> h = parse_name(a, c, false);
            if (!h) return false;
            hash = *h;
        } else if (w == "local") {
            ++c.i;
            scope = scope_local;
            scope_given = true;
            std::optional<int64_t> v = parse_value(a, c);
            if (!v) return false;
            // A local has no name to look up, so the hint field carries its offset and the hash
            // stays 0 unless a # word gives one.
            if (*v < -32768 || *v > 32767) return a.fail("a local offset is an i16");
            hint = int32_t(*v);
        } else if (w[0] == '#') {
            std::optional<uint32_t> h = parse_name(a, c, false);
            if (!h) return false;
            hash = *h;
        } else if (w.starts_with("hint=")) {
            std::optional<int64_t> v = parse_number_word(std::string_view(w).substr(5));
            if (!v || *v < -32768 || *v > 65535) return a.fail("bad hint " + w);
            // Signed and unsigned spellings are both taken: 65535 and -1 store the same bits.
            hint = int32_t(int16_t(uint16_t(*v)));
            ++c.i;
        } else if (w.starts_with("flags=")) {
            std::optional<int64_t> v = parse_number_word(std::string_view(w).substr(6));
            if (!v || *v < 0 || *v > 0xFFFF) return a.fail("bad flag word " + w);
            // Replaces the whole flag word that the other words would give, and also makes the
            // scope word optional.
            raw_flags = uint32_t(*v);
            ++c.i;
        } else if (w == "++x" || w == "--x" || w == "x++" || w == "x--") {
            step = w == "++x" ? step_pre_inc : w == "--x" ? step_pre_dec : w == "x++" ? step_post_inc : step_post_dec;
            ++c.i;
        } else if (w == "neg" || w == "not" || w == "bnot") {
            unary = w == "neg" ? unary_neg : w == "not" ? unary_not : unary_bnot;
            ++c.i;
        } else if (std::optional<uint32_t> tc = type_code(w)) {
            type = *tc;
            ++c.i;
        } else if (std::size_t open = w.find('['); open != std::string::npos && w.back() == ']' && open + 2 < w.size()) {
            // The element form: string[2] gives type string with an index count of 2. The type
            // before the bracket must be one of the three plain ones, as an array type has no
            // place here.
            std::optional<uint32_t> tc = type_code(std::string_view(w).substr(0, open));
            std::optional<int64_t> n = parse_number_word(std::string_view(w).substr(open + 1, w.size() - open - 2));
            if (!tc || *tc > type_string || !n || *n < 0 || *n > 31) return a.fail("bad element type " + w);
            type = *tc;
            indices = uint32_t(*n);
            ++c.i;
        } else {
            return a.fail("unknown word in a variable operand: " + w);
        }
    }
    if (!scope_given && !raw_flags) return a.fail("a variable operand needs system, save, thread or local");
    uint32_t flags = raw_flags ? *raw_flags : var_flags(step, unary, scope, type, indices);
    a.put16(flags);
    a.put32(hash);
    a.put16(uint32_t(hint));
    return true;
}

// A quoted text gets a closing zero byte and a bytes list does not: "AB" gives 41 42 00, while
// bytes 0x41 0x42 gives just the two.
std::optional<std::string> bytes_operand(assembler& a, cursor& c) {
    const token* t = c.peek();
    if (t && t->kind == token_kind::text) {
        ++c.i;
        return t->text + std::string(1, '\0');
    }
    if (t && t->kind == token_kind::word && t->text == "bytes") {
        ++c.i;
        std::string bytes;
        while (!c.done()) {
            std::optional<int64_t> v = parse_value(a, c);
            if (!v) return std::nullopt;
            if (*v < -128 || *v > 255) {
                a.fail("a byte is 0 to 255");
                return std::nullopt;
            }
            bytes.push_back(char(uint8_t(*v)));
        }
        return bytes;
    }
    a.fail("a text or bytes ... is missing");
    return std::nullopt;
}

// Hex digits are taken as the raw bits of the float, which keeps the exact pattern of a NaN;
// float_text writes NaNs and infinities in that form.
bool emit_float(assembler& a, cursor& c) {
    const token* t = c.peek();
    if (!t || t->kind != token_kind::word) return a.fail("a float is missing");
    ++c.i;
    std::string_view w = t->text;
    uint32_t bits;
    if (w.starts_with("0x") || w.starts_with("0X")) {
        std::optional<int64_t> v = parse_number_word(w);
        if (!v || *v < 0) return a.fail("bad float bits");
        bits = uint32_t(*v);
    } else if (w == "nan") {
        bits = 0x7FC00000u;
    } else if (w == "inf" || w == "-inf") {
        bits = w == "inf" ? 0x7F800000u : 0xFF800000u;
    } else {
        float f = 0;
        // from_chars accepts a leading minus but no plus, so the plus is removed first.
        std::string_view digits = w.starts_with("+") ? w.substr(1) : w;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f);
        if (ec != std::errc() || p != digits.data() + digits.size()) return a.fail("bad float " + t->text);
        bits = std::bit_cast<uint32_t>(f);
    }
    a.put32(bits);
    return true;
}

bool emit_types(assembler& a, cursor& c) {
    // Collected first because the count stands before the list in the code.
    std::vector<uint8_t> types;
    while (!c.done()) {
        const token* t = c.peek();
        if (t->kind != token_kind::word) return a.fail("a type is a word");
        if (std::optional<uint32_t> tc = type_code(t->text)) {
            types.push_back(uint8_t(*tc));
            ++c.i;
            continue;
        }
        // Any byte value is accepted as a number, so codes without a name, which type_text prints
        // as numbers, can be read back.
        std::optional<int64_t> v = parse_value(a, c);
        if (!v) return false;
        if (*v < 0 || *v > 255) return a.fail("a type code is a byte");
        types.push_back(uint8_t(*v));
    }
    a.put16(uint32_t(types.size()));
    for (uint8_t b : types) a.put8(b);
    return true;
}

// Writes the opcode word and then the operands its layout asks for. A failure can leave an
// unfinished instruction in the code, but bvo_assemble writes no file once an error is set.
bool emit_instruction(assembler& a, const opcode_info& o, cursor& c) {
    a.put16(uint16_t(o.code));
    switch (o.layout) {
    case operand_layout::none: break;
    case operand_layout::u32:
    case operand_layout::i16: {
        std::optional<int64_t> v = parse_value(a, c);
        if (!v) return false;
        if (o.layout == operand_layout::i16) {
            // Accepts both the signed and the unsigned range: -1 and 65535 are the same 16 bits.
            if (*v < -32768 || *v > 65535) return a.fail("the operand is 16 bits");
            a.put16(uint32_t(*v));
        } else {
            a.put32(uint32_t(*v));
        }
        break;
    }
    case operand_layout::f32:
        if (!emit_float(a, c)) return false;
        break;
    case operand_layout::rel:
        // The distance counts from the end of its own 4-byte field. With the opcode at 10, the
        // field is at 12 and ends at 16, so a label at 40 is stored as 24.
        if (!emit_target(a, c, a.here() + 4)) return false;
        break;
    case operand_layout::var:
        if (!emit_var(a, c, o.mnemonic)) return false;
        break;
    case operand_layout::types:
        if (!emit_types(a, c)) return false;
        break;
    case operand_layout::bytes: {
        std::optional<std::string> bytes = bytes_operand(a, c);
        if (!bytes) return false;
        // The length goes into a u16 before the bytes; for a quoted text the closing zero is part
        // of it.
        if (bytes->size() > 0xFFFF) return a.fail("more than 65535 bytes");
        a.put16(uint32_t(bytes->size()));
        for (char b : *bytes) a.put8(uint8_t(b));
        break;
    }
    case operand_layout::call:
    case operand_layout::builtin: {
        std::optional<uint32_t> h = parse_name(a, c, o.layout == operand_layout::builtin);
        if (!h) return false;
        std::optional<int64_t> argc = parse_value(a, c);
        if (!argc) return false;
        if (*argc < -32768 || *argc > 32767) return a.fail("argc is an i16");
        // 0 when the source gives none; instruction_text prints the cache only when it is not 0.
        uint32_t cache = 0;
        if (o.layout == operand_layout::call && c.peek() && c.peek()->kind == token_kind::word &&
            c.peek()->text.starts_with("cache=")) {
            std::optional<int64_t> v = parse_number_word(std::string_view(c.peek()->text).substr(6));
            if (!v || *v < 0) return a.fail("bad cache value");
            cache = uint32_t(*v);
            ++c.i;
        }
        // Written after everything is parsed because the orders differ: the source puts cache=
        // last, while the code holds hash, cache, argc.
        a.put32(*h);
        if (o.layout == operand_layout::call) a.put32(cache);
        a.put16(uint32_t(*argc));
        break;
    }
    case operand_layout::table: {
        // Gathered first, as the count precedes the entries.
        std::vector<const token*> targets;
        for (; !c.done(); ++c.i) targets.push_back(c.peek());
        if (targets.empty() || targets.size() > 32767) return a.fail("a table has 1 to 32767 entries");
        a.put16(uint32_t(targets.size()));
        for (const token* t : targets) {
            // emit_target reads through a cursor, so each entry is wrapped in a token list of its
            // own. An entry counts from its own end, not from the end of the table, as
            // table_entry_end also reckons.
            std::vector<token> single{*t};
            cursor one{single, 0};
            if (!emit_target(a, one, a.here() + 4)) return false;
        }
        break;
    }
    }
    // Catches surplus operands in one place, including those after an instruction that takes none.
    if (!c.done()) return a.fail("unexpected operand after " + std::string(o.mnemonic));
    return true;
}

// Values go out in the given order at the current place in the code. For width 4 the range check
// of parse_value is enough.
bool raw_data(assembler& a, cursor& c, int width) {
    if (c.done()) return a.fail("raw data needs values");
    while (!c.done()) {
        std::optional<int64_t> v = parse_value(a, c);
        if (!v) return false;
        if (width == 1 && (*v < -128 || *v > 255)) return a.fail("a byte is 0 to 255");
        if (width == 2 && (*v < -32768 || *v > 65535)) return a.fail("a word is 16 bits");
        if (width == 1) a.put8(uint32_t(*v));
        else if (width == 2) a.put16(uint32_t(*v));
        else a.put32(uint32_t(*v));
    }
    return true;
}

// Most directives only set fields of the assembler that are used after the last line. The raw data
// ones, and .function with a name alone, depend on the current place in the code.
bool directive(assembler& a, const std::string& d, cursor& c) {
    if (d == ".byte") return raw_data(a, c, 1);
    if (d == ".word") return raw_data(a, c, 2);
    if (d == ".dword") return raw_data(a, c, 4);
    if (d == ".lines") {
        std::optional<int64_t> v = parse_value(a, c);
        if (!v) return false;
        a.lines = uint32_t(*v);
    } else if (d == ".entry") {
        const token* t = c.peek();
        if (!t || t->kind != token_kind::word) return a.fail(".entry needs a label, a number or none");
        if (t->text == "none") {
            a.entry = object_no_entry;
            // A label left over from an earlier .entry would overwrite the entry at the end, so
            // this form and the numeric one clear it. The last .entry thus wins.
            a.entry_label.clear();
            ++c.i;
        } else if (label_start(t->text[0])) {
            a.entry_label = t->text;
            ++c.i;
        } else {
            std::optional<int64_t> v = parse_value(a, c);
            if (!v) return false;
            a.entry = uint32_t(*v);
            a.entry_label.clear();
        }
    } else if (d == ".magic") {
        const token* t = c.peek();
        if (t && t->kind == token_kind::word && t->text == "plain") {
            a.magic.assign(object_magic_plain, 16);
            a.scrambled = false;
        } else if (t && t->kind == token_kind::word && t->text == "scrambled") {
            a.magic.assign(object_magic_scrambled, 16);
            a.scrambled = true;
        } else if (t && t->kind == token_kind::text) {
            // A text is cut or padded with zeros to the 16 bytes the header needs, and the code
            // then stays unscrambled whatever the text says.
            a.magic = t->text.substr(0, 16);
            a.magic.resize(16, '\0');
            a.scrambled = false;
        } else {
            return a.fail(".magic is plain, scrambled or a text");
        }
        ++c.i;
    } else if (d == ".function") {
        std::optional<uint32_t> h;
        const token* name = c.peek();
        if (!name) return a.fail(".function needs a name");
        // Only a bare word can double as a label; a quoted name leaves this empty.
        std::string label_name = name->kind == token_kind::word ? name->text : std::string();
        h = parse_name(a, c, false);
        if (!h) return false;
        function_decl f{*h, {}, 0, a.line};
        // With a name alone the function starts here, and the name also becomes a label that jumps
        // can use. A # hash makes no label.
        if (c.done()) {
            f.offset = a.here();
            if (!label_name.empty() && label_name[0] != '#') {
                if (a.labels.count(label_name)) return a.fail("label " + label_name + " defined twice");
                a.labels[label_name] = a.here();
            }
        } else if (c.peek()->kind == token_kind::word && label_start(c.peek()->text[0])) {
            // The label may be defined further down; the offset is filled in after the last line.
            f.label = c.peek()->text;
            ++c.i;
        } else {
            std::optional<int64_t> v = parse_value(a, c);
            if (!v) return false;
            f.offset = uint32_t(*v);
        }
        a.functions.push_back(std::move(f));
    } else if (d == ".damage") {
        // These settings falsify header fields or cut the file at the end; the source around them
        // is assembled as usual.
        const token* what = c.peek();
        if (!what || what->kind != token_kind::word) return a.fail(".damage needs what to damage");
        std::string kind = what->text;
        ++c.i;
        std::optional<int64_t> v = parse_value(a, c);
        if (!v) return false;
        if (kind == "function_count") a.damage_count = uint32_t(*v);
        else if (kind == "code_size") a.damage_size = uint32_t(*v);
        else if (kind == "truncate") a.damage_truncate = *v;
        else return a.fail("unknown damage " + kind);
    } else {
        return a.fail("unknown directive " + d);
    }
    if (!c.done()) return a.fail("unexpected words after " + d);
    return true;
}

bool statement(assembler& a, const std::vector<token>& tokens) {
    cursor c{tokens, 0};
    if (c.done()) return true;
    const token& first = *c.peek();
    if (first.kind != token_kind::word) return a.fail("a statement begins with a word");
    // A lone colon is too short to be a label and is refused further down as an unknown mnemonic.
    if (first.text.size() > 1 && first.text.back() == ':') {
        std::string name = first.text.substr(0, first.text.size() - 1);
        if (!label_start(name[0])) return a.fail("bad label " + name);
        if (a.labels.count(name)) return a.fail("label " + name + " defined twice");
        // Points at the next byte to be written, so a label at the very end of the source equals
        // the code size.
        a.labels[name] = a.here();
        ++c.i;
        if (c.done()) return true;
        // The rest of the line is handled as a statement of its own, so several labels and an
        // instruction can share a line.
        return statement(a, std::vector<token>(tokens.begin() + 1, tokens.end()));
    }
    ++c.i;
    // Comes after the label test, so ".loop:" is a label although ".loop" would be taken for a
    // directive.
    if (first.text[0] == '.') return directive(a, first.text, c);
    const opcode_info* o = opcode_find(std::string_view(first.text));
    if (!o) return a.fail("unknown mnemonic " + first.text);
    return emit_instruction(a, *o, c);
}

bool resolve(assembler& a, std::string_view label, int line, uint32_t* out) {
    auto it = a.labels.find(label);
    if (it == a.labels.end()) {
        // By now the current line is past the end of the source; the line of the use is put back
        // so that the message points there.
        a.line = line;
        return a.fail("unknown label " + std::string(label));
    }
    *out = it->second;
    return true;
}

}  // namespace

// Gives 0xFFFFFFFF for a name the source did not define.
uint32_t bvo_assembly::label(std::string_view name) const {
    auto it = labels.find(name);
    return it == labels.end() ? 0xFFFFFFFFu : it->second;
}

// The 1024-byte key matters only for a scrambled object. An empty list of built-ins turns off the
// warnings about unknown names.
bvo_assembly bvo_assemble(std::string_view source, std::span<const uint8_t> key,
                          std::span<const builtin_entry> builtins) {
    assembler a;
    for (const builtin_entry& e : builtins) a.known_builtins.insert(e.id);
    std::size_t pos = 0;
    // With <=, the empty rest after a final newline is read once more as an empty line, which adds
    // nothing.
    while (pos <= source.size() && a.error.empty()) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        ++a.line;
        line_tokens lt = tokenize(source.substr(pos, end - pos));
        if (!lt.error.empty())
            a.fail(lt.error);
        else
            statement(a, lt.tokens);
        pos = end + 1;
    }
    // Runs after all lines are read, which is what lets a jump name a label further down.
    for (const fixup& f : a.fixups) {
        if (!a.error.empty()) break;
        uint32_t target;
        if (!resolve(a, f.label, f.line, &target)) break;
        std::vector<uint8_t> rel;
        // Unsigned subtraction gives the right bits for backward jumps too: target 0 and end 16
        // give 0xFFFFFFF0, which reads as -16.
        byte_writer{rel}.u32(target - f.end);
        std::copy(rel.begin(), rel.end(), a.code.begin() + f.at);
    }
    for (function_decl& f : a.functions)
        if (a.error.empty() && !f.label.empty()) resolve(a, f.label, f.line, &f.offset);
    if (a.error.empty() && !a.entry_label.empty()) resolve(a, a.entry_label, 0, &a.entry);
    if (a.error.empty() && a.scrambled && key.size() != 1024) a.fail("a scrambled object needs the 1024-byte key");

    bvo_assembly out;
    // Labels and warnings are handed out even when the assembly failed.
    out.labels = a.labels;
    out.warnings = std::move(a.warnings);
    if (!a.error.empty()) {
        out.error = a.error;
        return out;
    }
    // The scrambling works on a copy. The key repeats, so code byte 1024 is combined with key byte
    // 0 again.
    std::vector<uint8_t> code = a.code;
    if (a.scrambled)
        for (std::size_t j = 0; j < code.size(); ++j) code[j] ^= key[j % 1024];
    std::vector<uint8_t>& f = out.file;
    byte_writer w{f};
    // The header is 28 bytes: the magic, the entry, the line count and the function count. Then
    // come 8 bytes per function, the code size and the code.
    w.bytes(std::span(reinterpret_cast<const uint8_t*>(a.magic.data()), a.magic.size()));
    w.u32(a.entry);
    w.u32(a.lines);
    // A false count changes just this number; the table after it keeps its true entries.
    w.u32(a.damage_count ? *a.damage_count : uint32_t(a.functions.size()));
    for (const function_decl& fn : a.functions) {
        w.u32(fn.hash);
        w.u32(fn.offset);
    }
    w.u32(a.damage_size ? *a.damage_size : uint32_t(code.size()));
    w.bytes(code);
    if (a.damage_truncate) {
        // Counts bytes of the whole file, header included. For 100 bytes, 40 keeps the first 40,
        // -10 drops the last 10, and -200 leaves nothing; a count beyond the size changes nothing.
        int64_t n = *a.damage_truncate;
        std::size_t keep = n >= 0 ? std::size_t(n) : (f.size() > std::size_t(-n) ? f.size() - std::size_t(-n) : 0);
        if (keep < f.size()) f.resize(keep);
    }
    out.ok = true;
    return out;
}

// --- The disassembler.

namespace {

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

std::string hex_byte(uint32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
    return b;
}

// A text operand in quotes, escaped so that the assembler reads back the same bytes.
std::string quoted(std::string_view s) {
    // Complete two-byte characters are kept readable and other bytes are escaped where needed. A
    // zero byte has no case of its own and becomes \x00.
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        uint8_t b = uint8_t(s[i]);
        if (sjis_is_lead(b) && i + 1 < s.size()) {
            uint8_t t = uint8_t(s[i + 1]);
            // The pair is copied unescaped, even when its second byte is 0x5C, because tokenize
            // also takes such pairs whole.
            if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
                out.append(s.substr(i, 2));
                ++i;
                continue;
            }
        }
        switch (b) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        // A lead byte without a fitting second byte is escaped, since written raw it could join
        // with the byte after it when the text is read back.
        if (b < 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD || sjis_is_lead(b)) {
            char e[8];
            std::snprintf(e, sizeof e, "\\x%02X", b);
            out += e;
        } else {
            out.push_back(char(b));
        }
    }
    return out + "\"";
}

std::string float_text(uint32_t bits) {
    float f = std::bit_cast<float>(bits);
    if (f != f || f - f != 0.0f) return hex32(bits);  // NaN and infinities keep their exact bits
    char b[64];
    // Without a precision, to_chars gives the shortest text that reads back as exactly the same
    // float.
    auto r = std::to_chars(b, b + sizeof b, f);
    std::string s(b, r.ptr);
    // Marks whole numbers as floats: 3 is printed as 3.0, while a form with an exponent is left as
    // it is.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

constexpr std::string_view type_names[] = {"int", "float", "string", "int[]", "float[]", "string[]"};

std::string type_text(uint32_t t) { return t < 6 ? std::string(type_names[t]) : std::to_string(t); }

// One item of the code in file order. The length includes the opcode word.
struct decoded {
    uint32_t offset;
    uint32_t length;
    const opcode_info* info;  // null: raw bytes (an unknown opcode word, or a cut instruction)
};

struct listing {
    // A view only: the bytes must outlive the listing.
    std::span<const uint8_t> code;
    std::vector<decoded> items;
    // Offsets where a label may stand: instructions and unknown opcode words, but not a cut tail.
    std::set<uint32_t> starts;
    std::map<uint32_t, std::string> labels;
    std::map<uint32_t, std::string_view> builtins;  // built-in names by id

    uint32_t size() const { return uint32_t(code.size()); }
    // The operands of a decoded instruction, whose length decode has checked against the code.
    byte_reader operands(const decoded& d) const { return byte_reader(code.subspan(d.offset + 2, d.length - 2)); }
    // The name of a target: its label, or none when it is not an instruction start.
    std::string target(int64_t t) const {
        // Checked in 64 bits before the conversion, since a damaged jump can lead below 0 or past
        // the end.
        if (t < 0 || t >= int64_t(size())) return {};
        auto it = labels.find(uint32_t(t));
        return it == labels.end() ? std::string() : it->second;
    }
};

// Goes straight through the code from offset 0, so the items cover it without gaps or overlaps.
// Raw data between instructions is decoded as if it were code.
listing decode(std::span<const uint8_t> code) {
    listing l{code, {}, {}, {}, {}};
    byte_reader r(code);
    while (!r.at_end()) {
        uint32_t o = uint32_t(r.pos);
        // A single byte at the end cannot hold an opcode word.
        if (r.remaining() < 2) {
            l.items.push_back({o, uint32_t(r.remaining()), nullptr});
            break;
        }
        const opcode_info* info = opcode_find(r.u16());
        if (!info) {
            // An unknown word is stepped over by 2 bytes and decoding goes on behind it.
            l.items.push_back({o, 2, nullptr});
            l.starts.insert(o);
            continue;
        }
        // The reader now stands behind the opcode word, so the size is worked out from the operand
        // bytes themselves and the number of bytes left.
        std::optional<uint32_t> n = operand_size(info->layout, code.data() + r.pos, uint32_t(r.remaining()));
        if (!n) {
            // The operands do not fit in what is left, so the rest of the code becomes one raw
            // item.
            l.items.push_back({o, l.size() - o, nullptr});
            break;
        }
        l.items.push_back({o, 2 + *n, info});
        l.starts.insert(o);
        r.skip(*n);
    }
    return l;
}

void add_label(listing& l, int64_t t) {
    // A target inside an instruction gets no label, as there is no line to put it on; rel_text and
    // offset_text then print a number.
    if (t < 0 || t >= int64_t(l.size()) || !l.starts.count(uint32_t(t))) return;
    char b[16];
    // At least four hex digits: offset 0x12 becomes L_0012, and larger offsets simply take more.
    std::snprintf(b, sizeof b, "L_%04X", uint32_t(t));
    l.labels.emplace(uint32_t(t), b);
}

// The end of table entry k (0 first), which its offset counts from.
int64_t table_entry_end(const decoded& d, uint32_t k) { return int64_t(d.offset) + 4 + 4 * (int64_t(k) + 1); }

// Must run over the whole code before any text is made, because a jump can lead back to a line
// printed earlier.
void collect_targets(listing& l) {
    for (const decoded& d : l.items) {
        if (!d.info) continue;
        byte_reader r = l.operands(d);
        if (d.info->layout == operand_layout::rel) {
            // The distance is the last field here, so the end of the instruction is the point it
            // counts from.
            add_label(l, int64_t(d.offset) + d.length + r.i32());
        } else if (d.info->layout == operand_layout::table) {
            uint32_t n = r.u16();
            for (uint32_t k = 0; k < n; ++k) add_label(l, table_entry_end(d, k) + r.i32());
        }
    }
}

std::string rel_text(const listing& l, int64_t end, int32_t rel) {
    std::string name = l.target(end + rel);
    if (!name.empty()) return name;
    // The number is the distance itself, which emit_target reads back as a raw one.
    return (rel >= 0 ? "+" : "") + std::to_string(rel);
}

std::string var_text(const opcode_info& o, byte_reader& r) {
    // Reads the 8 bytes in the order emit_var writes them.
    uint16_t flags = r.u16();
    uint32_t hash = r.u32();
    int16_t hint = r.i16();
    uint32_t step = var_step(flags), unary = var_unary(flags), scope = var_scope(flags);
    uint32_t type = var_type(flags), indices = var_index_count(flags);
    bool element = o.mnemonic.find("elem") != std::string_view::npos;
    static constexpr std::string_view scopes[] = {"system", "save", "thread"};
    // The flag word the words below give; anything else is written out whole.
    uint32_t shown_step = step <= step_post_dec ? step : 0;
    uint32_t shown_indices = element ? indices : 0;
    bool type_fits = element ? type <= type_string : type <= type_string_array;
    std::string s;
    // The type is written even where the mnemonic implies it. A type that does not fit the
    // mnemonic's form is left out and carried by flags= instead.
    if (type_fits) s = (element ? type_text(type) + "[" + std::to_string(indices) + "]" : type_text(type)) + " ";
    if (scope == scope_local) {
        s += "local " + std::to_string(hint);
        // Left out when 0, which is what emit_var assumes for a local.
        if (hash) s += " #" + hex32(hash);
    } else {
        s += std::string(scopes[scope < 3 ? scope : 0]) + " #" + hex32(hash);
        if (hint != -1) s += " hint=" + std::to_string(hint);
    }
    static constexpr std::string_view steps[] = {"", "++x", "--x", "x++", "x--"};
    static constexpr std::string_view unaries[] = {"", "neg", "not", "bnot"};
    if (shown_step) {
        s += ' ';
        s += steps[shown_step];
    }
    if (unary) {
        s += ' ';
        s += unaries[unary];
    }
    // Rebuilds the flag word from the words just printed. If any bit is lost on the way, the
    // original word is added as flags=, which overrides the others when the text is assembled
    // again.
    uint16_t made = var_flags(shown_step, unary, scope < 4 ? scope : 0, type_fits ? type : 0, shown_indices);
    if (made != flags || !type_fits) {
        char b[16];
        std::snprintf(b, sizeof b, " flags=0x%04X", flags);
        s += b;
    }
    return s;
}

// A built-in by its script name when one is known, written so that the assembler reads it back as
// one name; the raw id otherwise.
std::string builtin_text(const listing& l, uint32_t id) {
    auto it = l.builtins.find(id);
    if (it == l.builtins.end()) return "#" + hex32(id);
    std::string_view name = it->second;
    // Runs the assembler's own tokenizer over the name. A name with a blank or a semicolon does
    // not come back as one equal word and is quoted; one that starts with # is quoted because it
    // would be read as a raw hash.
    line_tokens t = tokenize(name);
    bool bare = t.error.empty() && t.tokens.size() == 1 && t.tokens[0].kind == token_kind::word &&
                t.tokens[0].text == name && name[0] != '#';
    return bare ? std::string(name) : quoted(name);
}

std::string instruction_text(const listing& l, const decoded& d) {
    // The operands are read in file order, so the reads below must not be rearranged.
    byte_reader r = l.operands(d);
    const opcode_info& o = *d.info;
    std::string s(o.mnemonic);
    int64_t end = int64_t(d.offset) + d.length;
    switch (o.layout) {
    case operand_layout::none: break;
    case operand_layout::u32:
        s += ' ';
        // Printed signed: 0xFFFFFFFF becomes -1, which parse_value turns back into the same bits.
        s += std::to_string(r.i32());
        break;
    case operand_layout::f32:
        s += ' ';
        s += float_text(r.u32());
        break;
    case operand_layout::i16:
        s += ' ';
        s += std::to_string(r.i16());
        break;
    case operand_layout::rel:
        s += ' ';
        s += rel_text(l, end, r.i32());
        break;
    case operand_layout::var:
        s += ' ';
        s += var_text(o, r);
        break;
    case operand_layout::types: {
        uint32_t n = r.u16();
        for (uint32_t k = 0; k < n; ++k) {
            s += ' ';
            s += type_text(r.u8());
        }
        break;
    }
    case operand_layout::bytes: {
        std::span<const uint8_t> b = r.bytes(r.u16());
        std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
        // Quotes fit only when the one zero byte is the last, since the assembler adds it again.
        // 41 00 prints as "A", while 41 alone or 41 00 42 00 prints as a bytes list.
        if (!bytes.empty() && bytes.back() == '\0' && bytes.find('\0') == bytes.size() - 1) {
            s += ' ';
            s += quoted(bytes.substr(0, bytes.size() - 1));
        } else {
            s += " bytes";
            for (uint8_t c : b) {
                s += ' ';
                s += hex_byte(c);
            }
        }
        break;
    }
    case operand_layout::call: {
        uint32_t hash = r.u32(), cache = r.u32();
        s += " #" + hex32(hash) + " " + std::to_string(r.i16());
        if (cache) s += " cache=" + hex32(cache);
        break;
    }
    case operand_layout::builtin: {
        uint32_t id = r.u32();
        s += " " + builtin_text(l, id) + " " + std::to_string(r.i16());
        break;
    }
    case operand_layout::table: {
        uint32_t n = r.u16();
        for (uint32_t k = 0; k < n; ++k) {
            s += ' ';
            s += rel_text(l, table_entry_end(d, k), r.i32());
        }
        break;
    }
    }
    return s;
}

std::string offset_text(const listing& l, uint32_t offset) {
    // For places given from the start of the code, unlike the distances of rel_text; without a
    // label the offset itself is printed.
    std::string name = l.target(offset);
    return name.empty() ? std::to_string(offset) : name;
}

}  // namespace

std::string bvo_disassemble(std::span<const uint8_t> file, std::span<const uint8_t> key,
                            std::span<const builtin_entry> builtins) {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    // 28 bytes are the magic and the three numbers after it, so the reads up to the function count
    // stay inside the file.
    if (file.size() < 28) {
        line("; not a script object: " + std::to_string(file.size()) + " bytes");
        return out;
    }
    byte_reader r(file);
    std::span<const uint8_t> magic_bytes = r.bytes(16);
    std::string_view magic(reinterpret_cast<const char*>(magic_bytes.data()), magic_bytes.size());
    // The plain magic prints no line, as it is the assembler's default; any other one is written
    // as a text.
    bool scrambled = magic == std::string_view(object_magic_scrambled, 16);
    if (scrambled)
        line(".magic scrambled");
    else if (magic != std::string_view(object_magic_plain, 16))
        line(".magic " + quoted(magic));
    uint32_t entry = r.u32(), lines = r.u32(), count = r.u32();
    line(".lines " + std::to_string(lines));
    // Reckoned in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32. The extra 4 bytes
    // are the code size field after the table.
    if (uint64_t{count} * 8 + 4 > r.remaining()) {
        line("; damaged: " + std::to_string(count) + " functions do not fit the file");
        line(".damage function_count " + std::to_string(count));
        return out;
    }
    std::vector<function_entry> functions(count);
    for (function_entry& f : functions) {
        f.name_hash = r.u32();
        f.offset = r.u32();
    }
    uint32_t code_size = r.u32();
    // A cut file can hold less code than its header says; only the bytes present are read, and the
    // stated size is kept for the .damage line.
    uint32_t present = uint32_t(std::min<uint64_t>(code_size, r.remaining()));
    std::span<const uint8_t> stored = r.bytes(present);
    // A copy, because the unscrambling changes it and the input is only a view. The listing refers
    // to this vector until the end.
    std::vector<uint8_t> code(stored.begin(), stored.end());
    bool readable = true;
    if (scrambled) {
        if (key.size() == 1024)
            for (std::size_t j = 0; j < code.size(); ++j) code[j] ^= key[j % 1024];
        else
            readable = false;
    }
    // Without the key the code cannot be decoded, so it becomes one raw item; there are no labels
    // then, and offsets are printed as numbers.
    listing l = readable ? decode(code) : listing{code, {{0, present, nullptr}}, {}, {}, {}};
    // A name is used only if its hash gives the id back; otherwise assembling the text again would
    // call a different id.
    for (const builtin_entry& e : builtins)
        if (builtin_hash(e.name) == e.id) l.builtins.emplace(e.id, e.name);
    if (readable) {
        // All labels must be known before the .entry and .function lines are printed, as these
        // name them.
        collect_targets(l);
        if (entry != object_no_entry) add_label(l, entry);
        for (const function_entry& f : functions) add_label(l, f.offset);
    }
    if (entry != object_no_entry) line(".entry " + offset_text(l, entry));
    for (const function_entry& f : functions) line(".function #" + hex32(f.name_hash) + " " + offset_text(l, f.offset));
    if (present < code_size) {
        line("; damaged: the code is " + std::to_string(code_size) + " bytes, the file holds " + std::to_string(present));
        // Makes the assembler write the same false size again.
        line(".damage code_size " + std::to_string(code_size));
    }
    if (!readable) line("; scrambled code without the key: raw bytes follow");
    if (!r.at_end()) line("; " + std::to_string(r.remaining()) + " bytes after the code are ignored");
    line("");
    for (const decoded& d : l.items) {
        auto label = l.labels.find(d.offset);
        if (label != l.labels.end()) line(label->second + ":");
        if (d.info) {
            line("    " + instruction_text(l, d));
        } else if (d.length == 2 && d.offset + 2 <= present && l.starts.count(d.offset)) {
            // An unknown opcode word. A cut instruction of the same length is not in starts and
            // goes out as bytes below.
            char b[24];
            std::snprintf(b, sizeof b, "    .word 0x%04X", load_u16le(l.code.data() + d.offset));
            line(b);
        } else {
            // Eight bytes to a line, the last line taking what is left.
            for (uint32_t k = 0; k < d.length; k += 8) {
                std::string s = "    .byte";
                for (uint32_t j = k; j < d.length && j < k + 8; ++j) {
                    s += ' ';
                    s += hex_byte(l.code[d.offset + j]);
                }
                line(s);
            }
        }
    }
    return out;
}
