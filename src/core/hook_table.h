// The one shape of the tables through which a subsystem reaches one that comes later.
//
// A subsystem never calls a later one. What it needs of a later one is a member of a hook table it
// owns, declared in its header beside the code that calls it:
//
//     struct <name>_table { ... };                    plain function pointers, each commented with
//                                                     what it does and its fallback
//     inline constexpr <name>_table <name>_fallbacks  real functions giving the fallback behaviour,
//                                                     never null, so no caller tests a member
//     extern <name>_table <name>;                     the live table, filled by the later subsystem's
//                                                     <subsystem>_install() at start-up
//     void <name>_reset();                            the fallbacks back (tests)
//     inline constexpr std::array <name>_members      the member names, in order, checked against the
//                                                     table's size with hook_members_match
//
// Because every member is a plain function pointer, a member is at its fallback exactly when its
// bytes equal those of the same member of the fallback table; the start-up test lists the members
// still waiting for their subsystem that way.
#pragma once
#include <array>
#include <cstddef>
#include <type_traits>

// The fallback of a member that does nothing and answers 0, false or an empty value. One function per
// signature for the whole program, so a table's fallback can be compared with the live member.
template <class Result, class... Args>
Result hook_nothing(Args...) {
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// True when the names cover every member of the table: one function pointer per name.
template <class Table, std::size_t count>
constexpr bool hook_members_match(const std::array<const char*, count>&) {
    return count * sizeof(void (*)()) == sizeof(Table);
}
