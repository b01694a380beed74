// Other programs, the single-instance lock and the exit path.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Starts a program with an argument vector (Shift-JIS; argv[0] is looked up on PATH when it has no
// "/"), in cwd (empty: the current folder). Never through a shell. 0 when it cannot be started.
uint32_t os_spawn(const std::vector<std::string>& argv, const std::string& cwd);
// None while the child runs; its exit code once it has ended (then the id is forgotten).
std::optional<int> os_child_poll(uint32_t child);

// Hands an http or https link, or an existing local document, to the desktop's opener
// (xdg-open, started with an argument vector). False when the text is neither, or nothing opens it.
bool os_open_url(const std::string& url);
bool os_open_document(const std::string& path);

// Takes the lock of this program's single instance, named by a text (Shift-JIS): a lock file in a
// 0700 folder under $XDG_RUNTIME_DIR. False when another running process holds it.
bool os_single_instance(const std::string& name);

// Registers a clean-up step run by os_exit, last registered first.
void os_at_exit(void (*fn)());

// The one exit path: runs the clean-up steps, tells the backend, then ends the process with the code
// (-1 becomes 255). Tests intercept it: the interceptor is called instead of ending the process and
// must not return (it throws).
[[noreturn]] void os_exit(int code);
void os_set_exit_interceptor(void (*interceptor)(int code));
