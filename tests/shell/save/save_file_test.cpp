// Save files through the script machine: the snapshot of a save point, the file it writes, the staged
// load that resumes at the save point, damaged files refused without changing the run, and saves
// interrupted at every write step.
#include <functional>

#include "graphics/text/backlog.h"

#include "tests/shell/save/save_fixture.h"

namespace {

// These tests save and load through the script machine and check both ends: the bytes in the file
// and the variables after a load. Saving writes the snapshot taken at the last save point, not the
// current variables, so a case must reach a save point first. Loading has two steps: the file is
// checked and staged while the live state stays as it is, and the run cycle then puts the staged
// state in place. Several cases edit the bytes of a good file between those steps, to see what is
// refused and what is shared.
constexpr const char* slot1 = "savedata/brivel_0001.sav";

// Reads four bytes with the lowest first, which works at any position and does not depend on the
// byte order of the machine. The caller makes sure that they exist.
uint32_t get32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

class save_file : public save_test {
protected:
    // Save scope: a shared int array under two names and a string array with a null element (or
    // "y" there).
    void add_arrays(bool null_element = true) {
        // The element count is the product of the three sizes, 1 * 1 * 3, so index 2 below is the
        // last element.
        uint32_t numbers = array_create(type_int_array, 1, 1, 3);
        array_elements(array_find(numbers, type_int_array))[2] = 5;
        value_slot v{};
        slot_set_object(v, type_int_array, numbers);
        value_slot copy;
        // The copy refers to the same array instead of duplicating it. This shared handle is what
        // the tests expect to find again in the file and after loading.
        value_copy_ref(&copy, &v);
        set_var(scope_save, "arr", v);
        set_var(scope_save, "arr2", copy);
        uint32_t names = array_create(type_string_array, 1, 1, 2);
        array_object* a = array_find(names, type_string_array);
        // A new string array already holds strings, so each is released before its handle is
        // overwritten; otherwise it would have no owner left.
        string_release(array_elements(a)[0]);
        array_elements(a)[0] = string_create("x");
        string_release(array_elements(a)[1]);
        array_elements(a)[1] = null_element ? 0 : string_create("y");
        slot_set_object(v, type_string_array, names);
        set_var(scope_save, "names", v);
    }
};

TEST_F(save_file, a_load_resumes_at_the_save_point_with_variables_arrays_and_shared_objects) {
    add_arrays();
    backlog_clear_all();
    backlog_append("said before the save point");
    const backlog_bytes saved_backlog = backlog_buffer();
    // Guards the comparison at the end: if nothing had been recorded, two empty buffers would
    // match and prove nothing.
    ASSERT_NE(saved_backlog[backlog_size - 2], 0) << "the entry was recorded";
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    // From here on the live state differs from the snapshot, in a variable and in the backlog, so
    // the load has something to undo.
    set_var(scope_save, "a", int_value(99));
    backlog_append("said after it");

    EXPECT_EQ(savefile_load(1), 0);
    EXPECT_EQ(stop_code, stop_load);
    // Staged only: nothing live changed yet.
    EXPECT_EQ(slot_int(*var(scope_save, "a")), 99);

    // The staged state is put in place here, and the passes after it continue the script from the
    // save point.
    load_in_run_cycle();
    EXPECT_EQ(run_passes(5), 0);
    EXPECT_EQ(script_log, std::vector<std::string>{"7 kept 41"});
    EXPECT_EQ(slot_handle(*var(scope_save, "arr")), slot_handle(*var(scope_save, "arr2")));
    const array_object* numbers = array_find(slot_handle(*var(scope_save, "arr")), type_int_array);
    ASSERT_NE(numbers, nullptr);
    // One array with two holders, and not two equal arrays: the handles match and the count is 2.
    EXPECT_EQ(numbers->refcount, 2);
    EXPECT_EQ(array_elements(numbers)[2], 5u);
    const array_object* names = array_find(slot_handle(*var(scope_save, "names")), type_string_array);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(string_text(array_elements(names)[0]), "x");
    // The null element comes back as an empty string, so a loaded state is not identical to the
    // saved one in this respect.
    EXPECT_STREQ(string_text(array_elements(names)[1]), "");
    EXPECT_EQ(save_header_title(), "chapter 1");
    EXPECT_TRUE(backlog_buffer() == saved_backlog) << "the backlog is the one of the save point";
    EXPECT_EQ(save_state.menu_enabled, 1);
    EXPECT_EQ(save_state.point_enabled, 1);
}

TEST_F(save_file, the_writer_stores_shared_arrays_once_and_null_elements_as_minus_one) {
    add_arrays();
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    std::vector<uint8_t> f = file_bytes(slot1);
    ASSERT_GE(f.size(), save_header_size);
    EXPECT_EQ(std::memcmp(f.data(), save_magic, 16), 0);
    EXPECT_EQ(get32(f, save_off_thumb_w), 0u);
    uint32_t depth = get32(f, save_off_depth), saves = get32(f, save_off_save_count),
             locals = get32(f, save_off_local_count), stack = get32(f, save_off_stack_count),
             blob_size = get32(f, save_off_blob_size);
    // After the header come depth + 1 frame records, then the 16-byte value records for save
    // scope, locals and stack, and last the blob with the objects. The sizes must add up to the
    // exact file length.
    std::size_t records = save_header_size + (depth + 1) * save_frame_record_size;
    std::size_t blob = records + (saves + locals + stack) * 16;
    ASSERT_EQ(f.size(), blob + blob_size);
    // Save records: arr, arr2, names, a.
    ASSERT_EQ(saves, 4u);
    // A value record keeps the blob offset of its object at byte 8, so equal offsets mean one
    // stored object. Records are 16 bytes apart, which puts the second value at 16 + 8.
    EXPECT_EQ(get32(f, records + 8), get32(f, records + 16 + 8)) << "arr and arr2 share one record";
    uint32_t names = get32(f, records + 32 + 8);
    // The element offsets of an array start 24 bytes into its record. The second one is 4 bytes
    // further and holds -1 in place of an offset.
    EXPECT_EQ(get32(f, blob + names + 24 + 4), 0xFFFFFFFFu);
    // The frame record points back at the 8-byte call of the save point.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + save_header_size)), "START.BVO");
}

TEST_F(save_file, a_second_save_right_after_a_load_stores_the_same_file) {
    // A null element comes back as an empty string, so this state has none.
    add_arrays(false);
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_EQ(run_passes(5), 0);
    // No new save point is needed in between: the load itself leaves a snapshot that can be
    // written again.
    ASSERT_TRUE(savefile_save(2));
    std::vector<uint8_t> first = file_bytes(slot1), second = file_bytes("savedata/brivel_0002.sav");
    ASSERT_EQ(first.size(), second.size());
    // Comparing byte by byte names the first offset that differs, which comparing whole vectors
    // would not.
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "at " << i;
}

TEST_F(save_file, a_string_held_by_two_variables_is_written_once_and_loads_shared) {
    add_arrays(false);
    value_slot v{};
    slot_set_object(v, type_string, string_create("both"));
    value_slot copy;
    value_copy_ref(&copy, &v);
    set_var(scope_save, "s", v);
    set_var(scope_save, "t", copy);
    run_to_save_point();
    // The same snapshot twice: the second write finds no mark left over from the first.
    ASSERT_TRUE(savefile_save(1));
    ASSERT_TRUE(savefile_save(2));
    std::vector<uint8_t> f = file_bytes(slot1);
    EXPECT_EQ(f, file_bytes("savedata/brivel_0002.sav"));
    // Save records: arr, arr2, names, s, t, a.
    std::size_t records = save_header_size + (get32(f, save_off_depth) + 1) * save_frame_record_size;
    ASSERT_EQ(get32(f, save_off_save_count), 6u);
    // The fourth and fifth value records start at 48 and 64, each with its offset at byte 8.
    EXPECT_EQ(get32(f, records + 48 + 8), get32(f, records + 64 + 8)) << "s and t share one record";

    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_EQ(slot_handle(*var(scope_save, "s")), slot_handle(*var(scope_save, "t")));
    EXPECT_STREQ(string_text(slot_handle(*var(scope_save, "t"))), "both");
    EXPECT_EQ(slot_handle(*var(scope_save, "arr")), slot_handle(*var(scope_save, "arr2")));
}

// Values whose handle finds nothing (an allocation that failed) share one record per kind, written
// as an empty string and a one-element array, and load as those.
TEST_F(save_file, values_whose_object_is_missing_share_one_default_record_per_kind) {
    value_slot v{};
    for (const char* name : {"s0", "s1"}) {
        // No object has the handle 0, so the value has a type but nothing behind it.
        slot_set_object(v, type_string, 0);
        set_var(scope_save, name, v);
    }
    for (const char* name : {"n0", "n1"}) {
        slot_set_object(v, type_int_array, 0);
        set_var(scope_save, name, v);
    }
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    std::vector<uint8_t> f = file_bytes(slot1);
    std::size_t records = save_header_size + (get32(f, save_off_depth) + 1) * save_frame_record_size;
    // Save records: s0, s1, n0, n1, a.
    ASSERT_EQ(get32(f, save_off_save_count), 5u);
    EXPECT_EQ(get32(f, records + 8), get32(f, records + 16 + 8));
    EXPECT_EQ(get32(f, records + 32 + 8), get32(f, records + 48 + 8));
    uint32_t text = get32(f, records + 8), numbers = get32(f, records + 32 + 8);
    // The default is shared within a kind but not between kinds: the strings have one record and
    // the arrays another.
    EXPECT_NE(text, numbers);
    std::size_t blob = records + (get32(f, save_off_save_count) + get32(f, save_off_local_count) +
                                  get32(f, save_off_stack_count)) * 16;
    // The length at byte 8 of a string record counts the NUL, so an empty string has length 1 and
    // its single byte, at 12, is 0.
    EXPECT_EQ(get32(f, blob + text + 8), 1u);
    EXPECT_EQ(f[blob + text + 12], 0);
    // The three sizes are all 1, which makes one element, the smallest array the loader accepts,
    // since a size of 0 is refused.
    for (std::size_t d : {8, 12, 16}) EXPECT_EQ(get32(f, blob + numbers + d), 1u);

    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_EQ(slot_handle(*var(scope_save, "s0")), slot_handle(*var(scope_save, "s1")));
    EXPECT_STREQ(string_text(slot_handle(*var(scope_save, "s0"))), "");
    const array_object* n = array_find(slot_handle(*var(scope_save, "n1")), type_int_array);
    ASSERT_NE(n, nullptr);
    // Both names hold the one default array after loading, just like two variables sharing a real
    // one.
    EXPECT_EQ(n->refcount, 2);
    EXPECT_EQ(array_element_count(n), 1u);
    EXPECT_EQ(array_elements(n)[0], 0u);
}

// Another writer may place records in any order: the first value here reaches the later record,
// the next two the earlier one, and the load still shares what the file shares.
TEST_F(save_file, records_reached_out_of_blob_order_load_as_written) {
    value_slot first{}, second{}, copy;
    slot_set_object(first, type_string, string_create("first"));
    slot_set_object(second, type_string, string_create("second"));
    value_copy_ref(&copy, &first);
    set_var(scope_save, "u", first);
    set_var(scope_save, "w", second);
    set_var(scope_save, "x", copy);
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    std::vector<uint8_t> f = file_bytes(slot1);
    std::size_t records = save_header_size + (get32(f, save_off_depth) + 1) * save_frame_record_size;
    uint32_t u = get32(f, records + 8), w = get32(f, records + 16 + 8);
    // The swap below depends on this order: u and x share the earlier record, and w has the later
    // one.
    ASSERT_LT(u, w);
    ASSERT_EQ(get32(f, records + 32 + 8), u);
    // After the exchange u points at "second" and w at "first", while x still points at "first".
    // Read in order, the values reach the later record first and then the earlier one twice.
    put32(f, records + 8, w);
    put32(f, records + 16 + 8, u);
    write_file(slot1, f);

    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_STREQ(string_text(slot_handle(*var(scope_save, "u"))), "second");
    EXPECT_STREQ(string_text(slot_handle(*var(scope_save, "w"))), "first");
    EXPECT_EQ(slot_handle(*var(scope_save, "w")), slot_handle(*var(scope_save, "x")));
    // The string is held by w and x, so its count is 2; a load that made a new string for each
    // value would give 1.
    EXPECT_EQ(string_find(slot_handle(*var(scope_save, "w")))->refcount, 2);
}

TEST_F(save_file, without_a_snapshot_nothing_is_written) {
    // No save point has been reached, so there is no snapshot to write. The save fails with a
    // message and leaves no file behind.
    EXPECT_FALSE(savefile_save(1));
    EXPECT_FALSE(os_is_file(slot1));
    EXPECT_EQ(box_texts(), std::vector<std::string>{"ファイルの書き込みでエラーが発生しました"});
}

TEST_F(save_file, a_save_failed_at_any_write_step_leaves_the_earlier_save) {
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    std::vector<uint8_t> earlier = file_bytes(slot1);
    set_var(scope_save, "a", int_value(1234));
    // A fresh snapshot is taken so that the new file would differ from the earlier one. With the
    // old snapshot, even a save that went through would look like an untouched file.
    save_snapshot_take();
    for (int stage : {1, 3, 2}) {
        SCOPED_TRACE(stage);
        headless_clear_boxes();
        headless_fail_next_replace(stage);
        EXPECT_FALSE(savefile_save(1));
        EXPECT_EQ(file_bytes(slot1), earlier);
        EXPECT_EQ(box_texts(), std::vector<std::string>{"ファイルの書き込みでエラーが発生しました"});
        std::vector<os_folder_entry> left = os_list_folder("savedata");
        EXPECT_EQ(left.size(), 1u) << "no temporary left behind";
    }
    // With no failure set, the same save goes through, so the refusals above came from the failed
    // steps and not from the snapshot.
    EXPECT_TRUE(savefile_save(1));
    EXPECT_NE(file_bytes(slot1), earlier);
}

struct damage_case {
    const char* name;
    // Changes the bytes of a good file in place. Each case gets its own copy, so the damage does
    // not add up.
    std::function<void(std::vector<uint8_t>&)> damage;
};

TEST_F(save_file, damaged_files_are_refused_and_change_nothing) {
    add_arrays();
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    const std::vector<uint8_t> good = file_bytes(slot1);
    uint32_t depth = get32(good, save_off_depth);
    std::size_t frame = save_header_size;
    std::size_t records = frame + (depth + 1) * save_frame_record_size;
    std::size_t blob = records + (get32(good, save_off_save_count) + get32(good, save_off_local_count) +
                                  get32(good, save_off_stack_count)) * 16;
    uint32_t arr = get32(good, records + 8), names = get32(good, records + 32 + 8);
    // Each entry spoils one property and leaves the rest valid, so a refusal can be put down to
    // that property. Counts and sizes are also tried with the top bit set, which is negative when
    // read as signed.
    const damage_case cases[] = {
        {"short header", [](auto& f) { f.resize(save_header_size - 1); }},
        {"other magic", [](auto& f) { f[3] ^= 1; }},
        {"depth at the frame limit", [](auto& f) { put32(f, save_off_depth, 256); }},
        {"negative depth", [](auto& f) { put32(f, save_off_depth, 0xFFFFFFFF); }},
        {"negative thumbnail width", [](auto& f) { put32(f, save_off_thumb_w, 0xFFFFFFFF); }},
        {"thumbnail bytes missing", [](auto& f) { put32(f, save_off_thumb_w, 64); put32(f, save_off_thumb_h, 64); }},
        {"negative count", [](auto& f) { put32(f, save_off_local_count, 0x80000000); }},
        {"records beyond the file", [](auto& f) { put32(f, save_off_save_count, 100000); }},
        {"blob beyond the file", [](auto& f) { put32(f, save_off_blob_size, get32(f, save_off_blob_size) + 1); }},
        {"object name without NUL", [=](auto& f) { std::memset(f.data() + frame, 'A', 128); }},
        {"object name climbing out", [=](auto& f) { std::memcpy(f.data() + frame, "..\\X.BVO", 9); }},
        {"object not found", [=](auto& f) { std::memcpy(f.data() + frame, "NOSUCH.BVO", 11); }},
        {"code position beyond the code", [=](auto& f) { put32(f, frame + 128, 0x100000); }},
        {"target beyond the code", [=](auto& f) { put32(f, frame + 160, 0x100000); }},
        {"stack top beyond the stack", [=](auto& f) { put32(f, frame + 136, 1000); }},
        {"stack base above the top", [=](auto& f) { put32(f, frame + 132, get32(f, frame + 136) + 1); }},
        {"record type 6", [=](auto& f) { put32(f, records + 4, 6); }},
        {"string offset beyond the blob", [=](auto& f) { put32(f, records + 16 * 4 + 8, 0x7FFFFFF0); }},
        {"array dimension 0", [=](auto& f) { put32(f, blob + arr + 16, 0); }},
        {"array element count overflowing", [=](auto& f) {
             // Each factor is 65536, so the product is 2 to the power of 48. Its low 32 bits are
             // 0, and a count kept in 32 bits would look harmless.
             put32(f, blob + arr + 8, 0x10000); put32(f, blob + arr + 12, 0x10000); put32(f, blob + arr + 16, 0x10000);
         }},
        {"string element pointing at an array", [=](auto& f) { put32(f, blob + names + 24, arr); }},
        {"string without its NUL", [=](auto& f) {
             // The first element is the string "x", whose length of 2 includes the NUL. The byte
             // overwritten is therefore at 12 + 2 - 1 = 13, the NUL itself.
             uint32_t element = get32(f, blob + names + 24);
             f[blob + element + 12 + get32(f, blob + element + 8) - 1] = 'y';
         }},
        {"one record read as two kinds", [=](auto& f) { put32(f, records + 16 + 4, type_string_array); }},
    };
    // This value and the running stop code serve as witnesses: a refused load that had already
    // begun to change the run would disturb one of them.
    set_var(scope_save, "a", int_value(99));
    set_stop_code(stop_run);
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = good;
        c.damage(f);
        write_file(slot1, f);
        // The file is tried by the staging function itself and then through the load by slot,
        // which must answer -1 and leave nothing staged.
        EXPECT_EQ(save_file_stage(slot1), save_stage_result::refused);
        EXPECT_EQ(savefile_load(1), -1);
        EXPECT_FALSE(save_load_staged());
        EXPECT_EQ(stop_code, stop_run);
        EXPECT_EQ(slot_int(*var(scope_save, "a")), 99);
    }
    write_file(slot1, good);
    // The undamaged bytes, written the same way, are accepted, so it was the damage that was
    // refused.
    EXPECT_EQ(save_file_stage(slot1), save_stage_result::staged);
}

TEST_F(save_file, a_load_of_a_missing_slot_answers_minus_one) {
    EXPECT_EQ(savefile_load(5), -1);
    EXPECT_EQ(save_state.load_pending, 0);
}

// Offsets met rising take the ordered path, any other the scattered one; both find their places
// again, and a cleared table knows nothing.
TEST(save_offset_table, offsets_met_in_any_order_are_found_again) {
    save_offset_table t;
    // The second round uses the same table, so anything clear() left behind would show up as an
    // offset that is not fresh.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Even offsets rising, then the odd ones between them falling: enough to grow the scattered
        // places more than once.
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < 1000; ++i) order.push_back(2 * i);
        // The odd offsets run from 1999 down to 1. The decrement sits in the condition because an
        // unsigned counter cannot fall below 0 to end the loop.
        for (uint32_t i = 1000; i-- > 0;) order.push_back(2 * i + 1);
        for (uint32_t offset : order) {
            bool fresh = false;
            save_offset_table::place& p = t.find_or_add(offset, offset % 3, fresh);
            ASSERT_TRUE(fresh) << offset;
            // A new place has no handle yet. The caller has to store one, and a later visit to the
            // same offset finds it there.
            EXPECT_EQ(p.handle, save_offset_table::unmade);
            p.handle = offset + 7;
        }
        EXPECT_EQ(t.size(), 2000u);
        for (uint32_t offset : order) {
            bool fresh = true;
            // The kind passed here is 9, which no place was given. For a known offset it must be
            // ignored, so the stored kind, 0 to 2, is still the one found.
            save_offset_table::place& p = t.find_or_add(offset, 9, fresh);
            ASSERT_FALSE(fresh) << offset;
            EXPECT_EQ(p.kind, offset % 3);
            EXPECT_EQ(p.handle, offset + 7);
        }
        t.clear();
        EXPECT_EQ(t.size(), 0u);
    }
}

}  // namespace
