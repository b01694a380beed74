// Other programs, the single-instance lock and the exit path.
#pragma once
#include <atomic>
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
// 0700 folder of this user's under $XDG_RUNTIME_DIR (else /tmp/brivel-UID). The lock is held until the
// process ends. other_running when another running process holds it; unavailable when no lock file
// can be made (no such folder of ours, no room), which says nothing of other instances.
enum class os_instance { first, other_running, unavailable };
os_instance os_single_instance(const std::string& name);
// Puts the lock files in this folder (a host path that exists) instead; empty goes back to the
// runtime folder. For tests, whose processes must not meet each other's locks.
void os_single_instance_folder_set(const std::string& host_folder);

// Registers a clean-up step run by os_exit, last registered first.
void os_at_exit(void (*fn)());

// The one exit path: runs the clean-up steps, tells the backend, then ends the process with the code
// (-1 becomes 255). Tests intercept it: the interceptor is called instead of ending the process and
// must not return (it throws).
[[noreturn]] void os_exit(int code);
void os_set_exit_interceptor(void (*interceptor)(int code));

// SIGINT and SIGTERM ask for the orderly end instead of killing the process. The first signal of
// either becomes a close of the main window (the first window made) when messages are next peeked,
// the path the window's close box takes, its lparam OS_CLOSE_BY_SIGNAL; before any window exists it is a quit message. A second
// signal ends the process at once, without clean-up, with exit code 128 + the signal, as shells
// expect. A signal the process was started with ignored stays ignored. Installed once by os_init;
// installing starts the count afresh.
void os_exit_signals_install();
// True from such a signal until the close it asks for has been handed out. One relaxed atomic load:
// a busy loop polls it (the interpreter at backward jumps and calls) to give the message pump its
// turn.
extern std::atomic<bool> os_exit_signal_pending;
inline bool os_exit_requested() { return os_exit_signal_pending.load(std::memory_order_relaxed); }
// Clears the request and tells whether there was one (the message peek; tests).
bool os_exit_request_take();
