#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "tests/core/builtins/builtin_fixture.h"

namespace {

// Characters whose trail byte looks like ASCII: ア is 0x83 0x41 ("A"), ヂ 0x83 0x61 ("a"), ソ 0x83 0x5C
// ("\"); ｱ is the single byte 0xB1.
struct string_case {
    const char* name;
    std::vector<builtin_arg> args;
    std::variant<int32_t, const char*> expected;
};

class string_builtins : public builtin_test {
protected:
    void check(const std::vector<string_case>& cases) {
        for (const string_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " case " << (&c - cases.data()));
            value_slot r = invoke(c.name, c.args);
            if (auto* text = std::get_if<const char*>(&c.expected)) {
                ASSERT_EQ(slot_type(r), type_string);
                EXPECT_EQ(std::string(string_text(slot_handle(r))), *text);
                value_release(&r);
            } else {
                ASSERT_EQ(slot_type(r), type_int);
                EXPECT_EQ(slot_int(r), std::get<int32_t>(c.expected));
            }
        }
    }
};

TEST_F(string_builtins, building_and_reading_numbers) {
    check({
        {"chr$", {0x41, 0x4342}, "ABC"},
        {"chr$", {}, ""},
        {"chr$", {0x4183}, "ア"},            // lead byte + 256 x trail byte
        {"chr$", {0x4100, 0x42}, "B"},       // a low byte of 0 adds nothing
        {"chr$", {int32_t(0x44434241)}, "ABCD"},
        {"chr$", {0x420041}, "A"},           // bytes after the first zero are not taken
        {"str$", {-12}, "-12"},
        {"str$", {INT_MIN}, "-2147483648"},
        {"atoi", {"  -42abc"}, -42},
        {"atoi", {"x1"}, 0},
        {"atoi", {7}, 0},                    // not a text: the empty text
        {"name_hash", {"ABC"}, int32_t(crc32_str("abc"))},
        {"name_hash", {"アB"}, int32_t(crc32_str("アb"))},
        {"stub_text", {"anything"}, 0},
    });
}

TEST_F(string_builtins, lengths_and_cuts_count_characters) {
    check({
        {"str_length", {"aア"}, 2},
        {"str_length", {""}, 0},
        {"str_length", {"\x83"}, 1},         // a lone lead byte at the end is one character
        {"str_left$", {"あいう", 2}, "あい"},
        {"str_left$", {"abc", 5}, "abc"},
        {"str_left$", {"abc", -1}, ""},
        {"str_left$", {"アb", 1}, "ア"},
        {"str_right$", {"あいう", 1}, "う"},
        {"str_right$", {"aあ", 1}, "あ"},
        {"str_right$", {"ab", 9}, "ab"},
        {"str_right$", {"ab", 0}, ""},
        {"str_mid$", {"あいう", 1, 5}, "いう"},
        {"str_mid$", {"abc", 3, 1}, ""},
        {"str_mid$", {"aアb", 1, 1}, "ア"},
        {"str_mid$", {"abc", -4, 2}, "ab"},
    });
}

TEST_F(string_builtins, case_folding_leaves_double_byte_characters) {
    check({
        {"str_lower$", {"ABアC"}, "abアc"},
        {"str_upper$", {"aヂz"}, "AヂZ"},
        {"str_upper$", {"ｱb"}, "ｱB"},
    });
}

TEST_F(string_builtins, find_never_matches_inside_a_character) {
    check({
        {"str_find", {"ABCあd", "d"}, 4},
        {"str_find", {"ア", "A"}, -1},       // only the trail byte is "A"
        {"str_find", {"アA", "a"}, 1},
        {"str_find", {"ヂ", "a"}, -1},
        {"str_find", {"アA", "\x83"}, -1},   // the lead byte alone is not a character of the text
        {"str_find", {"xソ\\", "\\"}, 2},
        {"str_find", {"abc", ""}, 0},
        {"str_find", {"ab", "abc"}, -1},
        {"str_find", {"aBcAbC", "abc"}, 0},
    });
}

TEST_F(string_builtins, compare_by_characters) {
    check({
        {"str_compare", {"a", "b"}, 1},      // b sorts after a
        {"str_compare", {"b", "a"}, -1},
        {"str_compare", {"abc", "abc"}, 0},
        {"str_compare", {"ab", "abc"}, 1},
        {"str_compare", {"a", "A"}, -1},
        // ｱ (0xB1) is one character that sorts before every double-byte character, although its
        // byte is larger than the lead byte 0x83.
        {"str_compare", {"ア", "ｱ"}, -1},
        {"str_compare_nocase", {"ABC", "abc"}, 0},
        {"str_compare_nocase", {"a", "B"}, 1},
        {"str_compare_nocase", {"ア", "ヂ"}, 1},  // trail bytes are not folded
    });
}

TEST_F(string_builtins, wildcard_match) {
    check({
        {"str_match", {"ab*", "ABCDE"}, -1},
        {"str_match", {"a?c", "abc"}, -1},
        {"str_match", {"abc", "ab"}, 0},
        {"str_match", {"ab", "abc"}, 0},
        {"str_match", {"abcde", "AB*"}, -1},  // symmetric
        {"str_match", {"*", ""}, -1},
        {"str_match", {"", ""}, -1},
        {"str_match", {"a*x", "ab"}, -1},     // a "*" matches all that follows it
        {"str_match", {"?", "ア"}, -1},       // "?" is one character
        {"str_match", {"?b", "アb"}, -1},
        {"str_match", {"ア", "a"}, 0},
        {"str_match", {"ア", "ヂ"}, 0},
    });
}

TEST_F(string_builtins, comma_fields) {
    check({
        {"field_count", {"a,b,c"}, 3},
        {"field_count", {""}, 1},
        {"field_count", {"ア,"}, 2},
        {"field_get$", {"a, \"b\" ,c", 1}, "b"},
        {"field_get$", {"a,b", 2}, ""},
        {"field_get$", {"a,b", -1}, ""},
        {"field_get$", {" \"\" ", 0}, ""},
        {"field_get$", {"a,\"x", 1}, "\"x"},
        {"field_get$", {"ソ,表 ", 1}, "表"},
    });
}

TEST_F(string_builtins, working_texts_stop_at_2047_bytes_on_a_character_boundary) {
    std::string text = "a";
    for (int i = 0; i < 1100; ++i) text += "あ";  // 2201 bytes
    EXPECT_EQ(call_int("str_length", {text.c_str()}), 1 + 1023);
    std::string left = call_text("str_left$", {text.c_str(), 5000});
    EXPECT_EQ(left.size(), 2047u);
    EXPECT_EQ(call_int("str_length", {left.c_str()}), 1024);
}

}  // namespace
