/*
 * Turns a text description into the bytes of a save or system file in two passes. The first reads
 * it line by line into plain settings, frames, seen keys and one list of values per table; strings
 * and arrays become shared objects, so a label and its references point to the same one. The
 * second turns the values into records, placing each object in a blob the first time it is met,
 * and then writes header, records and blob. Records must be built before the header, because the
 * header states the blob's size.
 */
#include "tools/save_writer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "core/files/byte_writer.h"
#include "core/files/crc.h"

namespace {

// What a value of type string or array points to. The kind decides which of the other fields are
// used; the names are the keys of the type table in save_description_build.
struct object {
    std::string kind;                       // string, int[], float[], string[]
    std::string text;                       // a string
    uint32_t d1 = 1, d2 = 1, d3 = 1;
    std::vector<uint32_t> numbers;          // number array elements
    std::vector<std::shared_ptr<object>> elements;  // string array elements (null: none)
    // Position in the blob, or -1 while not yet placed. blob_out::place relies on it to write an
    // object once.
    int64_t offset = -1;
};

// One variable. An int or float has its 32 bits in bits and no obj; the other types have an obj,
// and bits stays 0.
struct value {
    uint32_t hash = 0, type = 0, bits = 0;
    std::shared_ptr<object> obj;
};

struct frame {
    std::string object;
    // The numbers of a frame line in order; the short form fills the first three and leaves the
    // rest 0.
    uint32_t f[10] = {};
};

// Words of one line: texts keep their quotes so they can be told from words.
std::vector<std::string> split(std::string_view line, std::string& error) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Only reached outside quotes, since the text loop below consumes a quoted ";" itself.
        if (c == ';') break;
        if (std::isspace(uint8_t(c))) {
            ++i;
            continue;
        }
        if (c == '"') {
            // The opening quote stays as the mark of a text and the closing one is dropped. Even
            // "" therefore gives a word of one character, and callers may look at a word's first
            // character without checking its length.
            std::string t = "\"";
            ++i;
            for (; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    char e = line[++i];
                    if (e == 'n') t += '\n';
                    else if (e == 'x' && i + 2 < line.size()) {
                        // Takes two hex digits, so \x41 gives 'A'. The index stops on the second
                        // digit and the loop's own step moves past it. Other escaped characters,
                        // such as the quote and the backslash, stand for themselves.
                        t += char(std::strtoul(std::string(line.substr(i + 1, 2)).c_str(), nullptr, 16));
                        i += 2;
                    } else t += e;
                } else {
                    t += line[i];
                }
            }
            // The words are still returned; the caller has to look at the error before using them.
            if (i >= line.size()) error = "unterminated text";
            ++i;
            out.push_back(t);
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && !std::isspace(uint8_t(line[j])) && line[j] != ';') ++j;
        out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool is_text(const std::string& w) { return !w.empty() && w[0] == '"'; }
// Only for words that passed is_text, as it drops the first character unseen.
std::string text_of(const std::string& w) { return w.substr(1); }

// Base 0 accepts decimal, 0x hex and leading-zero octal, so 010 is 8. The whole word must be a
// number. Negative values keep their two's complement bits: -1 becomes 0xFFFFFFFF.
bool number(const std::string& w, uint32_t& out) {
    if (w.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(w.c_str(), &end, 0);
    if (*end) return false;
    out = uint32_t(v);
    return true;
}

// Gives the float's bit pattern, not its rounded value: 1.0 becomes 0x3F800000.
bool float_bits(const std::string& w, uint32_t& out) {
    char* end = nullptr;
    float f = std::strtof(w.c_str(), &end);
    if (w.empty() || *end) return false;
    std::memcpy(&out, &f, 4);
    return true;
}

// A plain word starting with # and at least one more character is a raw hex hash. A quoted name is
// always hashed, so "#12" in quotes means a variable of that name.
uint32_t hash_name(const std::string& w) {
    if (w.size() > 1 && w[0] == '#') return uint32_t(std::strtoul(w.c_str() + 1, nullptr, 16));
    return crc32_str(is_text(w) ? text_of(w) : w);
}

uint32_t seen_key_of(std::string name) {
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        uint8_t b = uint8_t(name[i]);
        // Lead bytes of two-byte Shift_JIS characters. The second byte is skipped with them,
        // because it can have the value of a capital letter and must not be lower-cased.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            ++i;
            continue;
        }
        if (b == '.') break;
        if (b >= 'A' && b <= 'Z') name[i] = char(b + 32);
    }
    // Cuts at the first dot: "Scene01.ks" is hashed as "scene01". A lead byte at the very end
    // leaves i one past the size, hence the min.
    name.resize(std::min(i, name.size()));
    return crc32_str(name);
}

struct blob_out {
    std::vector<uint8_t> bytes;
    // Returns the object's blob offset and appends its record on the first call. Later calls
    // return the same offset, which is how values joined by a label share one record.
    uint32_t place(const std::shared_ptr<object>& o) {
        if (o->offset >= 0) return uint32_t(o->offset);
        o->offset = int64_t(bytes.size());
        byte_writer w{bytes};
        w.i32(0);
        w.u32(uint32_t(o->offset));
        if (o->kind == "string") {
            // The length counts the closing zero, so "ab" stores 3. Nothing pads the record, and
            // the next one starts right behind it.
            w.u32(uint32_t(o->text.size() + 1));
            w.bytes({reinterpret_cast<const uint8_t*>(o->text.data()), o->text.size()});
            w.u8(0);
            return uint32_t(o->offset);
        }
        w.u32(o->d1);
        w.u32(o->d2);
        w.u32(o->d3);
        // Number arrays hold their elements inline, followed by a zero word. String arrays have
        // the zero word first and then a table of offsets.
        if (o->kind != "string[]") {
            for (uint32_t n : o->numbers) w.u32(n);
            w.u32(0);
            return uint32_t(o->offset);
        }
        w.u32(0);
        std::size_t at = bytes.size();
        // Room for the offset table is taken before any element is placed, since placing appends
        // to the same vector. The table is filled by index because that growth can move the
        // storage.
        bytes.resize(at + 4 * o->elements.size());
        for (std::size_t i = 0; i < o->elements.size(); ++i) {
            // 0xFFFFFFFF marks a null element; 0 would not do, as it is the offset of the first
            // object.
            uint32_t where = o->elements[i] ? place(o->elements[i]) : 0xFFFFFFFFu;
            for (int k = 0; k < 4; ++k) bytes[at + 4 * i + k] = uint8_t(where >> (8 * k));
        }
        return uint32_t(o->offset);
    }
};

}  // namespace

std::optional<std::vector<uint8_t>> save_description_build(std::string_view text, std::string& error) {
    bool system = false;
    std::string title;
    uint32_t window_flag = 0;
    std::vector<uint8_t> audio(1776, 0);
    std::vector<uint8_t> backlog(40000, 0);
    uint32_t tw = 0, th = 0;
    uint8_t colour[3] = {};
    std::vector<frame> frames;
    std::vector<uint32_t> seen;
    std::map<std::string, std::vector<value>> tables;
    std::map<std::string, std::shared_ptr<object>> labels;
    int line_no = 0;
    // Sets the error with the current line number and yields an empty result, so a caller can
    // return it directly.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_no) + ": " + what;
        return std::nullopt;
    };
    // The <= lets a last line without a newline be read; pos then becomes size + 1 and ends the
    // loop. Blank lines count towards line_no.
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        std::string split_error;
        std::vector<std::string> w = split(line, split_error);
        if (!split_error.empty()) return fail(split_error);
        if (w.empty()) continue;
        const std::string& op = w[0];
        uint32_t n = 0;
        // Each branch also tests the word count, and some the word's form. A known statement that
        // does not fit falls to the last branch and is reported as unreadable.
        if (op == "kind" && w.size() == 2) {
            system = w[1] == "system";
        } else if (op == "title" && w.size() == 2 && is_text(w[1])) {
            title = text_of(w[1]);
        } else if (op == "window_flag" && w.size() == 2 && number(w[1], window_flag)) {
        } else if (op == "audio" && w.size() == 3) {
            uint32_t at = 0, b = 0;
            if (!number(w[1], at) || !number(w[2], b) || at >= audio.size()) return fail("bad audio byte");
            audio[at] = uint8_t(b);
        } else if (op == "backlog" && w.size() == 2 && is_text(w[1])) {
            std::string t = text_of(w[1]);
            std::size_t size = t.size() + 3;
            // An entry is the text, a zero and a 16-bit size of the whole entry, so "Hi" takes 5
            // bytes. As many bytes leave the front as join the end, which keeps the region at
            // 40000 with the newest entry last.
            backlog.erase(backlog.begin(), backlog.begin() + std::ptrdiff_t(size));
            backlog.insert(backlog.end(), t.begin(), t.end());
            backlog.push_back(0);
            backlog.push_back(uint8_t(size));
            backlog.push_back(uint8_t(size >> 8));
        } else if (op == "thumbnail" && w.size() == 6) {
            uint32_t c[3];
            if (!number(w[1], tw) || !number(w[2], th) || !number(w[3], c[0]) || !number(w[4], c[1]) ||
                !number(w[5], c[2]))
                return fail("bad thumbnail");
            for (int k = 0; k < 3; ++k) colour[k] = uint8_t(c[k]);
        } else if (op == "frame" && (w.size() == 5 || w.size() == 12)) {
            frame f;
            f.object = w[1];
            for (std::size_t k = 2; k < w.size(); ++k)
                if (!number(w[k], f.f[k - 2])) return fail("bad frame field " + w[k]);
            frames.push_back(f);
        } else if (op == "seen" && w.size() == 2) {
            seen.push_back(seen_key_of(is_text(w[1]) ? text_of(w[1]) : w[1]));
        } else if (op == "var" && w.size() >= 5) {
            value v;
            v.hash = hash_name(w[2]);
            const std::string& type = w[3];
            std::size_t last = w.size();
            std::string label;
            // A trailing @ word is a label and not a value, except for ref, where it names the
            // object. A quoted text starting with @ is not mistaken for one, as its word begins
            // with the quote.
            if (w.back()[0] == '@' && type != "ref") {
                label = w.back();
                --last;
            }
            static const std::map<std::string, uint32_t> types = {{"int", 0},   {"float", 1},   {"string", 2},
                                                                   {"int[]", 3}, {"float[]", 4}, {"string[]", 5}};
            if (type == "ref") {
                // Only labels from earlier lines are known. The value shares that object and takes
                // its type from the object's kind.
                auto it = labels.find(w[4]);
                if (it == labels.end()) return fail("no object " + w[4]);
                v.obj = it->second;
                v.type = uint32_t(types.at(v.obj->kind));
            } else if (!types.count(type)) {
                return fail("unknown type " + type);
            } else {
                v.type = types.at(type);
                if (type == "int" && !number(w[4], v.bits)) return fail("bad int");
                if (type == "float" && !float_bits(w[4], v.bits)) return fail("bad float");
                if (type == "string") {
                    if (!is_text(w[4])) return fail("a string needs a text");
                    v.obj = std::make_shared<object>();
                    v.obj->kind = "string";
                    v.obj->text = text_of(w[4]);
                }
                // Types 3 to 5 are the arrays.
                if (v.type >= 3) {
                    auto o = std::make_shared<object>();
                    o->kind = type;
                    if (last < 7 || !number(w[4], o->d1) || !number(w[5], o->d2) || !number(w[6], o->d3))
                        return fail("an array needs three dimensions");
                    for (std::size_t k = 7; k < last; ++k) {
                        if (type == "string[]") {
                            std::shared_ptr<object> e;
                            if (is_text(w[k])) {
                                e = std::make_shared<object>();
                                e->kind = "string";
                                e->text = text_of(w[k]);
                            } else if (w[k] != "null") {
                                return fail("bad element " + w[k]);
                            }
                            o->elements.push_back(e);
                        } else {
                            uint32_t bits = 0;
                            if (!(type == "int[]" ? number(w[k], bits) : float_bits(w[k], bits)))
                                return fail("bad element " + w[k]);
                            o->numbers.push_back(bits);
                        }
                    }
                    // Dimensions 2 3 1 need exactly six elements; a zero dimension needs none.
                    std::size_t count = std::size_t(o->d1) * o->d2 * o->d3;
                    if ((type == "string[]" ? o->elements.size() : o->numbers.size()) != count)
                        return fail("the elements do not fill the dimensions");
                    v.obj = o;
                }
            }
            // A repeated label replaces the earlier one for later refs. Int and float values have
            // no object, so a label on them has no effect.
            if (!label.empty() && v.obj) labels[label] = v.obj;
            tables[w[1]].push_back(v);
        } else {
            return fail("cannot read: " + std::string(line));
        }
        (void)n;
    }
    std::vector<uint8_t> out;
    byte_writer o{out};
    blob_out blob;
    static const std::map<std::string, uint32_t> scopes = {{"system", 0}, {"save", 1}, {"local", 2}, {"stack", 3}};
    // Appends four words per value: hash, type, then offset and 0 for an object, or scope and bits
    // for a number. It also fills the blob as it goes, so the order of calls sets the order of
    // objects.
    auto records = [&](std::vector<uint8_t>& to, const std::vector<value>& values, uint32_t scope) {
        byte_writer r{to};
        for (const value& v : values) {
            r.u32(v.hash);
            r.u32(v.type);
            r.u32(v.obj ? blob.place(v.obj) : scope);
            r.u32(v.obj ? 0 : v.bits);
        }
    };
    if (system) {
        std::vector<uint8_t> recs;
        records(recs, tables["system"], 0);
        // The text has 15 characters; the sixteenth byte is the literal's own closing zero.
        o.bytes({reinterpret_cast<const uint8_t*>("BrivelSysV1.100"), 16});
        o.u32(uint32_t(tables["system"].size()));
        o.u32(uint32_t(blob.bytes.size()));
        // The table has a fixed 10000 places: unused ones are 0 and keys beyond that are left out.
        for (int i = 0; i < 10000; ++i) o.u32(i < int(seen.size()) ? seen[std::size_t(i)] : 0);
        o.bytes(recs);
        o.bytes(blob.bytes);
        return out;
    }
    // The frame count is stored less one, so no frame at all could not be expressed.
    if (frames.empty()) return fail("a save file needs a frame");
    std::vector<uint8_t> recs;
    // The same order as the three counts in the header, which are what divides the records between
    // the tables.
    for (const char* t : {"save", "local", "stack"}) records(recs, tables[t], scopes.at(t));
    o.bytes({reinterpret_cast<const uint8_t*>("BrivelSavV1.105"), 16});
    o.text_field(title, 512);
    o.u32(uint32_t(frames.size() - 1));
    o.u32(tw);
    o.u32(th);
    o.u32(uint32_t(tables["save"].size()));
    o.u32(uint32_t(tables["local"].size()));
    o.u32(uint32_t(tables["stack"].size()));
    o.u32(uint32_t(blob.bytes.size()));
    o.bytes(audio);
    o.u32(window_flag);
    o.bytes(backlog);
    // Four bytes a pixel, the last one 0. Without a thumbnail statement the size is 0 x 0 and
    // nothing is written.
    for (uint32_t i = 0; i < tw * th; ++i) {
        o.u8(colour[0]);
        o.u8(colour[1]);
        o.u8(colour[2]);
        o.u8(0);
    }
    for (const frame& f : frames) {
        o.text_field(f.object, 128);
        for (uint32_t v : f.f) o.u32(v);
    }
    o.bytes(recs);
    // Offsets in the records count from the start of this blob, not from the start of the file.
    o.bytes(blob.bytes);
    return out;
}
