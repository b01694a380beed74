// Feeds arbitrary bytes to the save file reader. A refused file must leave everything as it was: no
// load staged, no string or array made, no script object loaded. A file taken is committed to a fresh
// main thread by the run cycle's read step, and freeing that thread and the save scope frees every
// value the load made.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "shell/save/save_file.h"
#include "tools/bvo_assembler.h"

// The menu refresh after a load belongs to the window, which is not built here.
void menu_update_checks() {}

namespace {

bool prepared = false;

void prepare() {
    headless_install();
    bvo_assembly a = bvo_assemble(".lines 4\n.entry start\nstart:\n line 1\n push 0\n pop\n ret\n");
    script_object_load_bytes("start", a.file);
    var_table_create(save_vars, var_table_initial_capacity);
    prepared = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!prepared) prepare();
    std::size_t objects = value_live_objects(), scripts = script_objects().size();
    bool taken = save_file_stage_bytes(std::span<const uint8_t>(data, size));
    if (value_live_objects() != objects || script_objects().size() != scripts) __builtin_trap();
    if (taken != save_load_staged()) __builtin_trap();
    if (!taken) return 0;
    set_current_thread(thread_alloc(0));
    save_file_read();
    if (save_load_staged()) __builtin_trap();
    set_current_thread(nullptr);
    thread_free(thread_find(0));
    var_table_release(save_vars);
    if (value_live_objects() != objects) __builtin_trap();
    return 0;
}
