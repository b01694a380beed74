// Compiling scripts with the game's compiler: before a load, and when a script is dropped.
#include <cstdio>
#include <string>

#include "core/config/run_mode.h"
#include "core/diag/main_window.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "platform/sjis.h"
#include "shell/devtools/debugger_link.h"
#include "shell/devtools/devtools.h"
#include "shell/devtools/devtools_internal.h"
#include "shell/window/main_window_handler.h"

namespace {

constexpr uint32_t default_compile_limit_ms = 60000;
uint32_t compile_limit_ms = default_compile_limit_ms;
uint32_t dropped_child = 0;  // the compile of a dropped script, while it runs

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The end of the folder part (the index after the last separator; 0 when none), Shift-JIS aware.
std::size_t folder_end(std::string_view path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); i += sjis_char_len(path, i))
        if (is_separator(path[i])) end = i + 1;
    return end;
}

// The file name without folder and extension.
std::string bare_name(std::string_view path) {
    std::string_view file = path.substr(folder_end(path));
    std::size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Registers the script sets again, so that an object made since is found.
void scenario_sets_register() {
    add_source_set("scenario", false);
    for (int k = 9; k >= 1; --k) add_source_set("scenario" + std::to_string(k), false);
}

// Starts the compiler; 0 when it may not or cannot run.
uint32_t compiler_start(const std::string& source) {
    std::optional<compiler_command> command = compiler_command_for(source);
    if (!command) return 0;
    return os_spawn_in_group(command->words, command->folder);
}

// Whether a located object is a loose file of that name (and not a member of an archive).
bool loose_object(const std::string& located, std::string_view name) {
    std::string_view file = std::string_view(located).substr(folder_end(located));
    return sjis_iequal(file, std::string(name) + ".bvo") && os_is_file(located);
}

}  // namespace

std::string source_path_for(std::string_view object_path, std::string_view extension) {
    std::size_t end = folder_end(object_path);
    std::string_view folder = object_path.substr(0, end);
    std::string name = bare_name(object_path);
    // The object folder lies inside the source folder: its last component goes.
    std::string_view shortened;
    if (end > 0) shortened = folder.substr(0, folder_end(folder.substr(0, end - 1)));
    std::string out(shortened);
    out += name;
    out += '.';
    out += extension;
    return out;
}

std::string source_path_of(std::string_view name, std::string_view extension) {
    std::string located = vfs_locate(bare_name(name) + ".bvo");
    return located.empty() ? std::string() : source_path_for(located, extension);
}

std::optional<compiler_command> compiler_command_for(const std::string& source) {
    std::string real = os_real_path(source);
    std::string game = os_real_path(os_current_folder());
    if (real.empty() || game.empty() || !os_is_file(real)) return std::nullopt;
    if (!real.starts_with(game + "/")) return std::nullopt;
    std::string folder = real.substr(0, folder_end(real));
    std::string program = folder + "BrivelCompile.exe";
    if (!os_is_file(program)) return std::nullopt;
    folder.pop_back();
    return compiler_command{{program, "/f", "/t", "/d", "/txt", "/s" + real}, folder};
}

void compile_time_limit_set(uint32_t ms) { compile_limit_ms = ms ? ms : default_compile_limit_ms; }

void compile_and_wait(const std::string& source) {
    compiler_reply_flag = 0;
    uint32_t child = compiler_start(source);
    if (!child) return;
    std::optional<int> code;
    if (os_clock_is_virtual()) {
        // Headless: the compiler runs in real time while the virtual clock stands, so every run sees
        // the same times; the clock then moves as one pass of the wait and its end would move it.
        code = os_child_wait(child, compile_limit_ms);
        if (!code) os_child_kill(child);
        compiler_reply(code == 0);
        os_sleep_ms(10);
    } else {
        uint32_t start = os_time_ms();
        while (!compiler_reply_flag) {
            code = os_child_poll(child);
            if (code) {
                compiler_reply(*code == 0);
                break;
            }
            if (os_time_ms() - start >= compile_limit_ms) {
                os_child_kill(child);
                compiler_reply(false);
                break;
            }
            os_sleep_ms(10);
            pump_messages();
        }
    }
    if (!code)
        std::fprintf(stderr, "brivel: the compiler did not end within %u ms: %s\n", unsigned(compile_limit_ms),
                     sjis_to_utf8(source).c_str());
    os_sleep_ms(50);
}

void compile_dropped(const std::string& path) {
    if (run_mode != 0) return;
    if (dropped_child) {
        os_child_kill(dropped_child);
        dropped_child = 0;
    }
    compiler_reply_flag = 0;
    dropped_child = compiler_start(path);
    if (!dropped_child) {
        dropped_file_clear();
        return;
    }
}

void devtools_poll() {
    if (dropped_child) {
        if (std::optional<int> code = os_child_poll(dropped_child)) {
            dropped_child = 0;
            compiler_reply(*code == 0);
        }
    }
    editors_reap();
    debugger_link_poll();
}

void LoadObject(const char* name) {
    if (run_mode != 0 || !name) return;
    std::string n = bare_name(name);
    std::string object;
    for (;;) {
        object = vfs_locate(n + ".bvo");
        if (!object.empty()) break;
        std::string source = vfs_locate(n + ".txt");
        if (source.empty()) source = vfs_locate(n + ".bvs");
        if (!source.empty()) {
            compile_and_wait(source);
            scenario_sets_register();
            return;
        }
        report_error("LoadObject : ファイル[%s.bvo]が存在しません。", n.c_str());
        scenario_sets_register();
    }
    // An object inside an archive is never compiled over.
    if (!loose_object(object, n)) return;
    std::string source = source_path_for(object, "txt");
    if (!os_is_file(source)) source = source_path_for(object, "bvs");
    std::optional<uint64_t> source_time = os_file_time(source);
    if (!source_time) return;
    std::optional<uint64_t> object_time = os_file_time(object);
    if (object_time && object_up_to_date(*object_time, *source_time)) return;
    os_remove_file(object);
    compile_and_wait(source);
}

void compiler_state_clear() {
    if (dropped_child) os_child_kill(dropped_child);
    dropped_child = 0;
    compile_limit_ms = default_compile_limit_ms;
}
