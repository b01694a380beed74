// Turns arbitrary bytes into a script in the assembler's text form, mostly well-formed instructions
// of every opcode with operands drawn from the input (jumps to instructions of the script, calls of
// its own functions, a few variable names, the built-ins of the target's own, the event built-ins,
// every general and system built-in, the page, picture and view built-ins and the drawing
// built-ins) and now and then a raw byte, then runs it on the headless
// machine: a main thread at the entry and a second thread, for a few passes of the main loop with a
// bounded number of steps each. Nothing the code does may crash the engine or trip a sanitizer, and a
// run that ends on its own leaves no string or array alive; a path that ends the program (a report
// or box answered with Cancel, the frame limit, the program-end built-in) ends the run.
//
// The built-ins reach only a folder of the target's own: the data sets, the save folder (debug log,
// read marks) and the registry store lie in a fresh temporary folder, the text save dialog chooses
// no file, and the headless backend only records what goes to the desktop's opener.
//
// The drawing built-ins find live pages through fz_page, which pushes one of a few pages made afresh
// for each run (32-bit with and without an alfapage, 8-bit, and small ones), or by their ids 1 to 7
// (the id counter starts again for each run), and 256-element tables through fz_table; a marker
// byte makes a whole drawing call with its arguments; every other handle, rect, size and float comes from the input, so that a read or
// write outside a page shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/config/run_mode.h"
#include "core/files/save_path.h"
#include "core/files/crc.h"
#include "core/files/vfs.h"
#include "core/vm/builtin.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/fusion.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/opcodes.h"
#include "core/vm/random.h"
#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/graphics_install.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/draw_builtins.h"
#include "graphics/page/object_id.h"
#include "graphics/page/page.h"
#include "graphics/page/page_builtins.h"
#include "graphics/sprite/sprite.h"
#include "platform/headless/headless_control.h"
#include "platform/os_store.h"
#include "tools/bvo_assembler.h"

namespace {

struct input {
    const uint8_t* p;
    std::size_t n;
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    uint32_t u32() { return uint32_t(byte()) | uint32_t(byte()) << 8 | uint32_t(byte()) << 16 | uint32_t(byte()) << 24; }
};

int fz_push(const builtin_call& call) {
    vm_push_int(call.argc);
    return 0;
}
int fz_nothing(const builtin_call&) { return 0; }
int fz_wait(const builtin_call&) {
    call_frame* f = current_frame;
    if (f->wait_deadline == 0) {
        f->wait_deadline = -1;
        return 1;
    }
    f->wait_deadline = 0;
    vm_push_string("waited");
    return 0;
}
int fz_tidy(const builtin_call& call) {
    for (int k = 0; k < call.argc; ++k) vm_pop();
    if (!call.discard) vm_push_int(0);
    return 0;
}
// The pages of the run, made before it starts.
std::vector<uint32_t> run_pages;
void make_run_pages() {
    run_pages.clear();
    graphics_ids_reset();
    auto add = [](page* p) {
        if (p) run_pages.push_back(p->id);
        return p;
    };
    page* with_alfa = add(page_create32_clear(40, 30, 0));
    if (page* alfa = add(page_create8_clear(40, 30, 0))) with_alfa->alfapage = alfa->id;
    add(page_create32_clear(17, 9, 0));
    add(page_create8_clear(13, 31, 0));
    add(page_create32_clear(1, 1, 0));
    page* small8 = add(page_create8_clear(5, 3, 0));
    if (page* alfa = add(page_create8_clear(5, 3, 0))) small8->alfapage = alfa->id;
}
// Pushes page (argument count) of the run's pages.
int fz_page(const builtin_call& call) {
    vm_push_int(int32_t(run_pages[std::size_t(call.argc) % run_pages.size()]));
    return 0;
}
// Pushes a new int array of 256 elements, the argument count deciding their values.
int fz_table(const builtin_call& call) {
    value_slot s{};
    slot_set_object(s, type_int_array, array_create(type_int_array, 1, 1, 256));
    if (array_object* a = slot_array(s))
        for (uint32_t i = 0; i < 256; ++i) array_elements(a)[i] = i * 0x01010101u * uint32_t(call.argc + 1) - 300;
    vm_push_value(s);
    return 0;
}
constexpr builtin_entry fuzz_builtins[] = {builtin("fz_push", fz_push),   builtin("fz_nothing", fz_nothing),
                                           builtin("fz_wait", fz_wait),   builtin("fz_tidy", fz_tidy, true),
                                           builtin("fz_page", fz_page),   builtin("fz_table", fz_table)};
// The ids a builtin operand chooses from: the target's own and every table registered.
std::vector<uint32_t> builtin_ids;
std::string work_folder;

constexpr int function_count = 4;
constexpr const char* type_words[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
constexpr const char* element_words[] = {"int", "float", "string"};
constexpr const char* step_words[] = {"", " ++x", " --x", " x++", " x--"};
constexpr const char* unary_words[] = {"", " neg", " not", " bnot"};
constexpr const char* scope_words[] = {"system", "save", "thread"};

std::string label(uint32_t k) { return "L" + std::to_string(k); }

// A jump target: one of the instructions (the count is known once the script is made, so targets are
// labels L0 ... L<limit>, with labels past the end defined at the end).
std::string target(input& in, uint32_t limit) { return label(in.byte() % limit); }

std::string var_operand(input& in, bool element) {
    uint8_t b = in.byte(), c = in.byte();
    std::string s;
    if (element) s = std::string(element_words[b % 3]) + "[" + std::to_string(1 + (b >> 2) % 3) + "]";
    else s = type_words[b % 6];
    uint32_t scope = (b >> 4) % 4;
    if (scope == scope_local)
        s += " local " + std::to_string(int(c % 12) - 4);
    else
        s += std::string(" ") + scope_words[scope] + " v" + std::to_string(c % 6) + " hint=" + std::to_string(int(c >> 4) - 2);
    uint8_t d = in.byte();
    s += step_words[d % 5];
    s += unary_words[(d >> 3) % 4];
    if (d == 0xFF) s += " flags=" + std::to_string(in.byte() | in.byte() << 8);
    return s;
}

// A call of a drawing built-in with its arguments pushed first (the last first): each one of the
// run's pages by id, a small or a full int, a float's raw bits, or a table.
void draw_call(input& in, std::vector<std::string>& lines) {
    std::span<const builtin_entry> draw = draw_builtins();
    const builtin_entry& b = draw[in.byte() % draw.size()];
    const int argc = in.byte() % 14;
    for (int k = 0; k < argc; ++k) {
        const uint8_t kind = in.byte();
        char bits[16];
        switch (kind % 5) {
        case 0:
        case 1: lines.push_back("push " + std::to_string(1 + kind / 5 % 7)); break;
        case 2: lines.push_back("push " + std::to_string(int32_t(int8_t(in.byte())))); break;
        case 3:
            std::snprintf(bits, sizeof bits, "0x%08X", in.u32());
            lines.push_back((kind & 0x80 ? "pushf " : "push ") + std::string(bits));
            break;
        default: lines.push_back("builtin fz_table " + std::to_string(kind / 5 % 3)); break;
        }
    }
    lines.push_back("builtin_pop " + std::string(b.name) + " " + std::to_string(argc));
}

// A sequence that installs fuse (core/vm/fusion.h), with its locals and operands from the input, so
// that the fused and the plain run below differ where fusion could make them differ.
std::vector<std::string> fusable_sequence(input& in, uint32_t limit) {
    static constexpr const char* compares[] = {"lt", "le", "gt", "ge", "eq", "ne"};
    static constexpr const char* operators[] = {"add", "sub", "mul", "div", "mod", "and", "or", "xor", "shl", "shr"};
    auto local = [&] { return std::to_string(int(in.byte() % 12) - 4); };
    auto number = [&] { return std::to_string(int32_t(int8_t(in.byte()))); };
    switch (in.byte() % 12) {
    case 0:
        return {"load int local " + local(), "push " + number(), compares[in.byte() % 6],
                std::string(in.byte() & 1 ? "jt " : "jf ") + target(in, limit)};
    case 1: return {"load int local " + local(), "push " + number(), operators[in.byte() % 10]};
    case 2: return {operators[in.byte() % 10], "set_pop int local " + local()};
    case 3:
        return {"load int local " + local(), "push " + number(), in.byte() & 1 ? "sub" : "add",
                "set_pop int local " + local()};
    case 4: return {"load string local " + local(), "load string local " + local(), "adds", "sets_pop local " + local()};
    case 5: return {"push " + number(), operators[in.byte() % 10]};
    case 6: {
        std::string load = "load int local " + local();
        return {load, in.byte() & 1 ? "set_pop int local " + local() : "set_pop " + var_operand(in, false)};
    }
    case 7: return {"jmp " + target(in, limit)};
    case 8: return {"load int local " + local(), "load int local " + local(), "push " + number(), operators[in.byte() % 10]};
    case 9: {
        const uint8_t f = in.byte();
        return {"load int local " + local(), "push " + number(), f & 1 ? "sub" : "add",
                std::string(f & 2 ? "call_pop" : "call") + " $f" + std::to_string(f / 4 % function_count) + "@FZ " +
                    std::to_string(in.byte() % 4)};
    }
    case 10: return {operators[in.byte() % 10], "ret"};
    default: return {"load int local " + local(), "ret"};
    }
}

std::string make_script(input& in) {
    std::vector<std::string> lines;
    const uint32_t max_instructions = 256;
    uint32_t limit = 8 + in.byte() % 64;  // jump targets L0 ... L(limit - 1)
    std::span<const opcode_info> ops = opcode_list();
    while (in.n > 0 && lines.size() < max_instructions) {
        uint8_t b = in.byte();
        if (b == 0xFF) {
            lines.push_back(".byte " + std::to_string(in.byte()));
            continue;
        }
        if (b == 0xFE) {
            draw_call(in, lines);
            continue;
        }
        if (b == 0xFD) {
            for (std::string& line : fusable_sequence(in, limit)) lines.push_back(std::move(line));
            continue;
        }
        const opcode_info& o = ops[(uint32_t(b) | uint32_t(in.byte()) << 8) % ops.size()];
        std::string s(o.mnemonic);
        switch (o.layout) {
        case operand_layout::none: break;
        case operand_layout::u32: s += " " + std::to_string(int32_t(int8_t(in.byte()))); break;
        case operand_layout::f32: {
            char bits[16];
            std::snprintf(bits, sizeof bits, " 0x%08X", in.u32());
            s += bits;
            break;
        }
        case operand_layout::i16: s += " " + std::to_string(in.byte()); break;
        case operand_layout::rel: s += " " + target(in, limit); break;
        case operand_layout::var: s += " " + var_operand(in, o.mnemonic.find("elem") != std::string_view::npos); break;
        case operand_layout::types:
            for (int k = in.byte() % 4; k > 0; --k) s += std::string(" ") + type_words[in.byte() % 6];
            break;
        case operand_layout::bytes: {
            s += " bytes";
            for (int k = in.byte() % 6; k > 0; --k) s += " " + std::to_string(in.byte());
            s += " 0";
            break;
        }
        case operand_layout::call: {
            uint8_t f = in.byte();
            s += " $f" + std::to_string(f % function_count) + "@FZ " + std::to_string(in.byte() % 4);
            if (f >= 0xF0) s += " cache=" + std::to_string(in.u32());
            break;
        }
        case operand_layout::builtin: {
            uint8_t k = in.byte();
            uint32_t id = k < 0xF0 ? builtin_ids[(k | uint32_t(in.byte()) << 8) % builtin_ids.size()] : in.u32();
            s += " #" + std::to_string(id);
            // Up to 15 arguments: the drawing built-ins take as many as 13.
            s += " " + std::to_string(in.byte() % 16);
            break;
        }
        case operand_layout::table:
            for (int k = 1 + in.byte() % 4; k > 0; --k) s += " " + target(in, limit);
            break;
        }
        lines.push_back(s);
    }
    std::string text = ".entry L0\n";
    for (int k = 0; k < function_count; ++k)
        text += ".function $f" + std::to_string(k) + "@FZ " + label(k * lines.size() / function_count) + "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) text += label(uint32_t(i)) + ": " + lines[i] + "\n";
    for (uint32_t i = uint32_t(lines.size()); i < limit || i < function_count; ++i) text += label(i) + ":\n";
    text += " ret\n";
    return text;
}

void clean() {
    set_current_thread(nullptr);
    while (thread* t = thread_list_head()) thread_free(t);
    event_clear_all();
    script_objects_clear();
    read_marks_clear();
    var_table_free(system_vars);
    var_table_free(save_vars);
    main_loop_state_clear();
    thread_ids_reset();
    text_files_close_all();
    sprite_state_clear();
    presentation_reset();
    window_geometry_reset();
    page_builtins_reset();
    image_forget("");
    page_free_all();
    vfs_clear();
    sprite_state_clear();
    page_free_all();
    std::remove((work_folder + "/debugout.log").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_install();
    headless_intercept_exit();
    // In memory where there is such a folder: the store flushes every write.
    char folder[] = "/dev/shm/brivel_script_run_fuzz_XXXXXX";
    char fallback[] = "/tmp/brivel_script_run_fuzz_XXXXXX";
    const char* made = mkdtemp(folder);
    if (!made) made = mkdtemp(fallback);
    if (!made) __builtin_trap();
    work_folder = made;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_folder, ec);
    });
    os_store_set_root(work_folder + "/store");
    general_builtin_hooks.text_save_dialog = [](const std::string&) -> std::optional<std::string> { return {}; };
    builtin_register_table(fuzz_builtins);
    builtin_register_table(event_builtins());
    core_general_builtins_register();
    core_system_builtins_register();
    graphics_install();
    for (std::span<const builtin_entry> table :
         {std::span<const builtin_entry>(fuzz_builtins), event_builtins(), string_builtins(), number_builtins(),
          array_builtins(), variable_builtins(), state_builtins(), box_builtins(), text_file_builtins(),
          clipboard_builtins(), desktop_builtins(), registry_builtins(), shell_builtins(), system_builtins(),
          skip_builtins(), read_mark_builtins(), page_builtins(), draw_builtins()})
        for (const builtin_entry& b : table) builtin_ids.push_back(b.id);
    // The drawing built-ins and the makers of their pages and tables come up more often.
    for (int k = 0; k < 4; ++k) {
        for (const builtin_entry& b : draw_builtins()) builtin_ids.push_back(b.id);
        for (int j = 4; j < 6; ++j) builtin_ids.push_back(fuzz_builtins[j].id);
    }
    return 0;
}

namespace {

// The machine after a pass, as text: every thread's state, frames and stack entries (numbers by their
// bits, strings by their text), and the boxes raised so far.
std::string snapshot(int pass_result) {
    std::string s = "pass " + std::to_string(pass_result) + "\n";
    for (thread* t = thread_list_head(); t; t = t->next) {
        s += "thread " + std::to_string(t->id) + " state " + std::to_string(int(t->state)) + "\n";
        for (int32_t d = 0; d <= t->depth; ++d) {
            const call_frame& f = t->frames[d];
            s += " frame ip " + std::to_string(f.ip) + " sp " + std::to_string(f.sp) + " base " + std::to_string(f.base) + "\n";
        }
        uint32_t sp = t->frames[t->depth].sp;
        for (uint32_t k = 0; k < sp && k < t->stack.capacity; ++k) {
            const value_slot& v = t->stack.slots[k];
            s += " " + std::to_string(slot_type(v)) + ":";
            s += slot_type(v) == type_string ? std::string(string_text(slot_handle(v))) : type_holds_object(slot_type(v)) ? "" : std::to_string(slot_bits(v));
        }
        s += "\n";
    }
    for (const headless_box& b : headless_boxes()) s += "box " + b.text + "\n";
    return s;
}

// Empties the target's folder, so that each run finds what the first found.
void fresh_folder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work_folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
    os_store_set_root(work_folder + "/store");
}

// One run of the script, its code installed fused or as loaded; the machine after every pass.
std::vector<std::string> run_script(const bvo_assembly& a, bool fused) {
    std::vector<std::string> passes;
    fresh_folder();
    random_seed(1);
    skip_state_clear_all();
    // Handles are handed out again in the order they were freed, and reports may show one: both runs
    // start from the same empty object table. (Nothing is alive here: the last run checked.)
    value_objects_clear();
    vm_code_fusion = fused;
    headless_reset();
    vfs_set_base_folder(work_folder);
    set_save_base_folder(work_folder);
    run_mode = 1;
    headless_push_answers({os_box_answer::retry, os_box_answer::retry, os_box_answer::retry});
    var_table_create(system_vars, var_table_initial_capacity);
    save_vars_reset();
    make_run_pages();
    // A small screen page, so that the view built-ins lay something out.
    set_screen_page(page_create32_clear(64, 48, 1));
    bool exited = false;
    try {
        script_object* o = script_object_load_bytes("fuzz", a.file);
        if (!o) __builtin_trap();
        thread* main = thread_alloc(0);
        set_current_thread(main);
        main->frames[0].ip = script_entry_address(o);
        if (thread* other = thread_alloc(-1)) other->frames[0].ip = lookup_function(crc32_str("$f1@FZ"));
        for (int pass = 0; pass < 8; ++pass) {
            vm_step_budget = 4000;
            headless_advance(5);
            int result = script_main_loop_pass();
            passes.push_back(snapshot(result));
            if (result) break;
        }
    } catch (const headless_exit&) {
        exited = true;
        passes.push_back("exit\n" + snapshot(0));
    }
    clean();
    vm_code_fusion = true;
    // A run that ended on its own has released every string and array. One ended by the intercepted
    // exit may have unwound past holders of references (where the real program ends the process).
    if (value_live_objects() != 0) {
        if (!exited) __builtin_trap();
        value_objects_clear();
    }
    return passes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    input in{data, size};
    std::string source = make_script(in);
    bvo_assembly a = bvo_assemble(source);
    if (!a.ok) __builtin_trap();  // the generator writes only what the assembler takes
    // Fused code runs exactly as the plain code does, step for step: the step budget ends each pass
    // at the same instruction, so every pass must leave the same machine.
    std::vector<std::string> plain = run_script(a, false);
    std::vector<std::string> fused = run_script(a, true);
    if (plain != fused) {
        std::fprintf(stderr, "%s\n", source.c_str());
        for (std::size_t k = 0; k < plain.size() || k < fused.size(); ++k)
            if (k >= plain.size() || k >= fused.size() || plain[k] != fused[k]) {
                std::fprintf(stderr, "pass %zu differs:\nplain:\n%s\nfused:\n%s\n", k,
                             k < plain.size() ? plain[k].c_str() : "(none)", k < fused.size() ? fused[k].c_str() : "(none)");
                break;
            }
        __builtin_trap();
    }
    return 0;
}
