/*
 * Checks the script built-ins that create and copy int, float and string arrays. Each test calls a
 * built-in by name through the fixture's invoke, looks at the returned slot's type, sizes and
 * elements, and releases the results it holds. Failures are checked by the message boxes raised
 * and by the one-element array that comes back instead.
 */
#include <array>

#include "tests/core/builtins/builtin_fixture.h"

namespace {

class array_builtins : public builtin_test {
protected:
    // The sizes of a result array (outermost first); the test releases the array.
    static std::array<uint32_t, 3> sizes(const value_slot& r) {
        const array_object* a = slot_array(r);
        // A slot without an array gives zeros, which no expected size in these tests equals, so
        // the comparison fails instead of reading through null.
        if (!a) return {0, 0, 0};
        return {a->dim_outer, a->dim_middle, a->dim_inner};
    }
    // A fresh array value of the given type holding the elements.
    static value_slot make(uint32_t type, std::initializer_list<uint32_t> elements) {
        value_slot s{};
        slot_set_object(s, type, array_create(type, 1, 1, uint32_t(elements.size())));
        uint32_t i = 0;
        // Elements are stored as raw 32-bit words with no conversion, so float elements must be
        // passed as their bit patterns.
        for (uint32_t e : elements) array_elements(slot_array(s))[i++] = e;
        return s;
    }
};

// Sizes fill from the innermost dimension outwards, so {2, 3} gives 1, 2, 3 and missing outer
// sizes are 1. The default built-ins give one element even when an argument is passed, as the case
// with 9 shows.
TEST_F(array_builtins, sizes_come_from_the_argument_count) {
    struct {
        const char* name;
        std::vector<builtin_arg> args;
        uint32_t type;
        std::array<uint32_t, 3> sizes;
    } cases[] = {
        {"int_array_new", {5}, type_int_array, {1, 1, 5}},
        {"int_array_new", {2, 3}, type_int_array, {1, 2, 3}},
        {"int_array_new", {2, 3, 4}, type_int_array, {2, 3, 4}},
        {"float_array_new", {4}, type_float_array, {1, 1, 4}},
        {"string_array_new", {2, 2}, type_string_array, {1, 2, 2}},
        {"int_array_new", {}, type_int_array, {1, 1, 1}},
        {"float_array_default", {}, type_float_array, {1, 1, 1}},
        {"string_array_default", {}, type_string_array, {1, 1, 1}},
        {"int_array_default", {9}, type_int_array, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " case " << (&c - cases));
        value_slot r = invoke(c.name, c.args);
        EXPECT_EQ(slot_type(r), c.type);
        EXPECT_EQ(sizes(r), c.sizes);
        // The result slot is the array's sole owner, so the one release below is enough.
        EXPECT_EQ(slot_array(r)->refcount, 1);
        value_release(&r);
    }
}

TEST_F(array_builtins, new_elements_are_zero_or_fresh_empty_strings) {
    value_slot ints = invoke("int_array_new", {3});
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(array_elements(slot_array(ints))[i], 0u);
    value_slot texts = invoke("string_array_new", {2});
    uint32_t first = array_elements(slot_array(texts))[0], second = array_elements(slot_array(texts))[1];
    // Each element must own a string of its own; a shared handle would make two elements change
    // together.
    EXPECT_NE(first, second);
    EXPECT_STREQ(string_text(first), "");
    value_release(&ints);
    value_release(&texts);
}

TEST_F(array_builtins, a_size_below_one_is_reported_and_gives_the_default_array) {
    for (const char* name : {"int_array_new", "float_array_new", "string_array_new"}) {
        SCOPED_TRACE(name);
        // Boxes from the previous name are cleared, otherwise an old message could satisfy the
        // check for this one.
        headless_clear_boxes();
        development(1);
        // One bad size spoils the whole request: {3, 0} gives 1, 1, 1 and does not keep the 3.
        value_slot r = invoke(name, {3, 0});
        EXPECT_TRUE(boxed("配列数は1以上を指定してください。"));
        EXPECT_EQ(sizes(r), (std::array<uint32_t, 3>{1, 1, 1}));
        value_release(&r);
    }
    run_mode = 1;  // a packaged run is silent
    value_slot negative = invoke("int_array_new", {-1, 2, 2});
    EXPECT_EQ(sizes(negative), (std::array<uint32_t, 3>{1, 1, 1}));
    value_release(&negative);
}

TEST_F(array_builtins, number_copies_are_independent_and_take_the_builtins_type) {
    // 0x3FC00000 is the bit pattern of the float 1.5, so a copy that converted to int would hold 1
    // instead.
    value_slot source = make(type_float_array, {0x3FC00000u, 7});
    value_slot keep;
    // The call gives up the argument's reference, so a second one is taken to keep the source
    // array alive for the checks after it.
    value_copy_ref(&keep, &source);
    value_slot copy = invoke("int_array_copy", {source});
    EXPECT_EQ(slot_type(copy), type_int_array);
    EXPECT_NE(slot_handle(copy), slot_handle(keep));
    EXPECT_EQ(sizes(copy), (std::array<uint32_t, 3>{1, 1, 2}));
    EXPECT_EQ(array_elements(slot_array(copy))[0], 0x3FC00000u);  // the bits, not a conversion
    // Writing to the source after the copy shows that the two do not share element storage.
    array_elements(slot_array(keep))[1] = 99;
    EXPECT_EQ(array_elements(slot_array(copy))[1], 7u);
    EXPECT_EQ(slot_array(keep)->refcount, 1);  // the argument's reference was released
    value_release(&copy);
    value_release(&keep);
}

TEST_F(array_builtins, string_copies_share_no_string) {
    value_slot source = invoke("string_array_new", {2});
    uint32_t a = string_create("one"), b = string_create("ア二");
    array_object* arr = slot_array(source);
    // Elements are plain handles, and overwriting one releases nothing, so the array's initial
    // empty strings are released by hand first. The array then owns the two new strings.
    string_release(array_elements(arr)[0]);
    string_release(array_elements(arr)[1]);
    array_elements(arr)[0] = a;
    array_elements(arr)[1] = b;
    value_slot keep;
    value_copy_ref(&keep, &source);
    value_slot copy = invoke("string_array_copy", {source});
    ASSERT_EQ(slot_type(copy), type_string_array);
    const uint32_t* e = array_elements(slot_array(copy));
    EXPECT_NE(e[0], a);
    EXPECT_NE(e[1], b);
    EXPECT_STREQ(string_text(e[0]), "one");
    EXPECT_STREQ(string_text(e[1]), "ア二");
    // Still 1 after the copy: the copy made new strings and did not take references to the old
    // ones.
    EXPECT_EQ(string_find(a)->refcount, 1);
    // With the source gone, the copy's text must still be readable, which would fail if it leaned
    // on the source's strings.
    value_release(&keep);
    EXPECT_STREQ(string_text(array_elements(slot_array(copy))[0]), "one");
    value_release(&copy);
}

// A plain number, a string array given to a number copy and a number array given to the string
// copy are each refused, one box apiece. The result is still an array of the type the built-in's
// name gives, so the caller always has something to release.
TEST_F(array_builtins, copying_what_is_not_an_array_of_the_kind_is_reported) {
    development(3);
    value_slot from_int = invoke("int_array_copy", {5});
    EXPECT_EQ(sizes(from_int), (std::array<uint32_t, 3>{1, 1, 1}));
    value_slot texts = invoke("string_array_new", {2});
    value_slot from_texts = invoke("float_array_copy", {texts});
    EXPECT_EQ(slot_type(from_texts), type_float_array);
    EXPECT_EQ(sizes(from_texts), (std::array<uint32_t, 3>{1, 1, 1}));
    value_slot from_numbers = invoke("string_array_copy", {make(type_int_array, {1, 2})});
    EXPECT_EQ(slot_type(from_numbers), type_string_array);
    EXPECT_EQ(headless_boxes().size(), 3u);
    EXPECT_TRUE(boxed("配列が初期化されていません。"));
    value_release(&from_int);
    value_release(&from_texts);
    value_release(&from_numbers);
}

}  // namespace
