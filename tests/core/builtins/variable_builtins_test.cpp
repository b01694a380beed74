/*
 * Script variables are read and set by name through the builtins, while the helpers reach the same
 * stores directly with a key made of a scope and a name hash. That lets a test prepare a variable
 * the builtins must find, or inspect the slot a builtin has left behind. The helpers hash the name
 * exactly as given, so they need the full form with its group, such as "@score@GLOBAL", where the
 * builtins also take "@score".
 */
#include "tests/core/builtins/builtin_fixture.h"

namespace {

class variable_builtins : public builtin_test {
protected:
    // Makes a variable of a scope holding an int or a text.
    static value_slot* make(uint32_t scope, const char* name, int32_t v) {
        value_slot* s = create(scope, name);
        slot_set_int(*s, v);
        return s;
    }
    static value_slot* make(uint32_t scope, const char* name, const char* text) {
        value_slot* s = create(scope, name);
        // The slot takes over the reference that string_create returns, so nothing is released
        // here and the variable is the string's one holder.
        slot_set_object(*s, type_string, string_create(text));
        return s;
    }
    // An existing variable of that scope and name is returned as it is, and the caller then
    // overwrites its value.
    static value_slot* create(uint32_t scope, const char* name) {
        value_slot key{};
        slot_set_name_hash(key, crc32_str(name));
        slot_set_scope(key, scope);
        return var_find_or_create(key, nullptr);
    }
    static const value_slot* find(uint32_t scope, const char* name) {
        value_slot key{};
        slot_set_name_hash(key, crc32_str(name));
        slot_set_scope(key, scope);
        return var_find(key, nullptr);
    }
};

TEST_F(variable_builtins, a_name_without_a_group_belongs_to_global) {
    // The values differ to show which variable was reached. The leading "@" of "@score" is not a
    // group mark, so the name is completed to "@score@GLOBAL"; "@score@other" already has a group
    // and stays as it is.
    make(scope_save, "@score@GLOBAL", 12);
    make(scope_save, "@score@other", 34);
    EXPECT_EQ(call_int("get_variable", {"@score"}), 12);
    EXPECT_EQ(call_int("get_variable", {"@score@other"}), 34);
    make(scope_thread, "%ア@GLOBAL", 5);  // an at sign is looked for after the first character only
    EXPECT_EQ(call_int("get_variable", {"%ア"}), 5);
}

TEST_F(variable_builtins, system_scope_first_then_save_then_thread) {
    // Made from the last scope searched to the first, so each new variable hides the one before:
    // 3, then 2, then 1. The "#" does not limit a read to the system scope.
    make(scope_thread, "#v@GLOBAL", 3);
    EXPECT_EQ(call_int("get_variable", {"#v"}), 3);
    make(scope_save, "#v@GLOBAL", 2);
    EXPECT_EQ(call_int("get_variable", {"#v"}), 2);
    make(scope_system, "#v@GLOBAL", 1);
    EXPECT_EQ(call_int("get_variable", {"#v"}), 1);
}

TEST_F(variable_builtins, missing_variables) {
    // Four reads miss but only two boxes appear: the forms ending in zero or empty stay silent.
    // The box shows the name with its group added.
    development(2);
    EXPECT_EQ(call_int("get_variable", {"@none"}), 0);
    EXPECT_TRUE(boxed("get_variable : 変数[ @none@GLOBAL ]は存在しません"));
    EXPECT_EQ(call_text("get_variable$", {"@none"}), "");
    EXPECT_TRUE(boxed("get_variable$ : 変数[ @none@GLOBAL ]は存在しません"));
    EXPECT_EQ(call_int("get_variable_or_zero", {"@none"}), 0);
    EXPECT_EQ(call_text("get_variable_or_empty$", {"@none"}), "");
    EXPECT_EQ(headless_boxes().size(), 2u);
}

TEST_F(variable_builtins, a_variable_of_the_other_type_reads_as_the_empty_value) {
    // No conversion takes place between the types: the int 8 reads as an empty text, not as "8".
    make(scope_save, "@t@GLOBAL", "text");
    make(scope_save, "@n@GLOBAL", 8);
    EXPECT_EQ(call_int("get_variable", {"@t"}), 0);
    EXPECT_EQ(call_text("get_variable$", {"@n"}), "");
    EXPECT_EQ(call_text("get_variable_or_empty$", {"@t"}), "text");
}

TEST_F(variable_builtins, set_variable_picks_the_scope_by_the_first_character) {
    struct {
        const char* name;
        uint32_t scope;
    } cases[] = {{"#a", scope_system}, {"@a", scope_save}, {"%a", scope_thread}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call_int("set_variable", {c.name, 41}), 0);
        // The builtin stores under the completed name, so the lookup has to add the group itself.
        std::string full = std::string(c.name) + "@GLOBAL";
        const value_slot* v = find(c.scope, full.c_str());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(slot_type(*v), type_int);
        EXPECT_EQ(slot_int(*v), 41);
    }
}

TEST_F(variable_builtins, locals_and_bad_names_are_refused) {
    development(3);
    call_int("set_variable", {"_x", 1});
    EXPECT_TRUE(boxed("set_variable : [ _x@GLOBAL ]ローカル変数は設定できません"));
    call_int("set_variable", {"x", 1});
    EXPECT_TRUE(boxed("set_variable : [ x@GLOBAL ]変数名が間違っています"));
    call_int("set_variable", {"", 1});
    // All three stores are still empty, so a refused name, the empty one included, leaves no
    // variable behind.
    EXPECT_EQ(save_vars.count, 0);
    EXPECT_EQ(system_vars.count, 0);
    EXPECT_EQ(main->var_count, 0);
}

TEST_F(variable_builtins, strings_replace_the_old_string) {
    value_slot* v = make(scope_save, "@s@GLOBAL", "old");
    uint32_t old = slot_handle(*v);
    // With this extra reference the count is 2, and replacing the value must bring it to 1.
    // Without it the old string would lose its last holder and could not be looked up afterwards.
    string_add_ref(old);  // watch it
    call_int("set_variable", {"@s", "new"});
    EXPECT_EQ(string_find(old)->refcount, 1);  // the variable let go of it
    string_release(old);
    const value_slot* now = find(scope_save, "@s@GLOBAL");
    EXPECT_EQ(slot_type(*now), type_string);
    EXPECT_STREQ(string_text(slot_handle(*now)), "new");
    EXPECT_EQ(string_find(slot_handle(*now))->refcount, 1);  // the argument's reference went with the stack
    EXPECT_EQ(call_text("get_variable$", {"@s"}), "new");

    // The variable changes type here, from string to int, as the read after it shows.
    call_int("set_variable", {"@s", 7});  // an int replaces the string
    EXPECT_EQ(call_int("get_variable", {"@s"}), 7);
}

TEST_F(variable_builtins, a_float_leaves_the_variable_or_makes_it_as_a_float) {
    make(scope_save, "@n@GLOBAL", 5);
    // An existing int keeps its 5; the 1.5 is neither stored nor rounded into it.
    call_int("set_variable", {"@n", 1.5f});
    EXPECT_EQ(call_int("get_variable", {"@n"}), 5);

    call_int("set_variable", {"@f", 1.5f});
    const value_slot* f = find(scope_save, "@f@GLOBAL");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(slot_type(*f), type_float);
    // Creating the variable sets only its type: it starts at 0.0, not at the 1.5 passed in.
    EXPECT_EQ(slot_float(*f), 0.0f);

    call_int("set_variable", {"@t", "x"});  // a missing string variable is made and filled
    EXPECT_EQ(call_text("get_variable$", {"@t"}), "x");
}

}  // namespace
