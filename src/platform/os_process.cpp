/*
 * Starts and reaps child processes, hands links and documents to the desktop, keeps a per-user
 * lock for a single instance, and ends the program in a fixed order. Children are known to callers
 * by ids that map to process ids under child_lock; an entry goes away when its child is killed or
 * found finished. Ending runs the registered steps, syncs the store, tells the backend and then
 * leaves without returning. SIGINT and SIGTERM only raise a flag, which the program has to collect
 * with os_exit_request_take.
 */
#include "platform/os_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <time.h>

#include "platform/os_backend.h"
#include "platform/os_files.h"
#include "platform/os_store.h"
#include "platform/sjis.h"

extern char** environ;

namespace {

std::mutex child_lock;
// Ids start at 1, because os_spawn returns 0 for a failed start.
std::map<uint32_t, pid_t> children;
uint32_t next_child = 1;

// Run from the back, so the step registered last runs first.
std::vector<void (*)()> exit_steps;
std::string instance_folder;  // tests: the lock files' folder
void (*exit_interceptor)(int) = nullptr;

// Signals received; the handler touches nothing else but the pending flag, and _exit is safe there.
std::atomic<int> exit_signals{0};
// A signal handler may use atomics only when they take no lock: the interrupted thread could be
// holding it.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void on_exit_signal(int sig) {
    // The first signal asks for an orderly end. A second one ends the process at once with 128 +
    // sig, 130 for SIGINT, even if the first request was already taken, since taking it does not
    // reset this count.
    if (exit_signals.fetch_add(1, std::memory_order_relaxed) > 0) ::_exit(128 + sig);
    os_exit_signal_pending.store(true, std::memory_order_relaxed);
}

}  // namespace

std::atomic<bool> os_exit_signal_pending{false};

namespace {
std::map<uint32_t, bool> group_leaders;

uint32_t spawn(const std::vector<std::string>& argv, const std::string& cwd, bool own_group) {
    if (argv.empty() || argv[0].empty()) return 0;
    std::vector<std::string> args;
    for (const std::string& a : argv) args.push_back(sjis_to_utf8(a));
    std::vector<char*> ptrs;
    // A loop of its own after args is complete: a later push_back could move the strings and leave
    // these pointers dangling.
    for (std::string& a : args) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string host_cwd = cwd.empty() ? std::string() : os_host_path(cwd);
    // The folder changes in the child only; the program's own working folder stays as it is.
    if (!host_cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, host_cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (own_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // 0 makes the child the leader of a new group numbered like its pid, which lets
        // os_child_kill reach the whole group through -pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, ptrs[0], &actions, &attr, ptrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 0;
    std::lock_guard guard(child_lock);
    uint32_t id = next_child++;
    children[id] = pid;
    if (own_group) group_leaders[id] = true;
    return id;
}
}  // namespace

uint32_t os_spawn(const std::vector<std::string>& argv, const std::string& cwd) { return spawn(argv, cwd, false); }
uint32_t os_spawn_in_group(const std::vector<std::string>& argv, const std::string& cwd) {
    return spawn(argv, cwd, true);
}

std::optional<int> os_child_wait(uint32_t child, uint32_t timeout_ms) {
    for (uint32_t waited = 0;; ++waited) {
        // Polled before the time is checked, so a timeout of 0 still looks once. The count is of
        // sleeps of at least 1 ms, so the real wait can be somewhat longer than asked.
        std::optional<int> code = os_child_poll(child);
        if (code || waited >= timeout_ms) return code;
        timespec one_ms{0, 1000000};
        ::nanosleep(&one_ms, nullptr);
    }
}

void os_child_kill(uint32_t child) {
    pid_t pid;
    bool leader;
    {
        // The entry is removed under the lock before the kill, so a poll on another thread cannot
        // reap the pid in between. Killing and waiting happen outside the lock, to keep other
        // children's calls from blocking.
        std::lock_guard guard(child_lock);
        auto it = children.find(child);
        if (it == children.end()) return;
        pid = it->second;
        leader = group_leaders.erase(child) != 0;
        children.erase(it);
    }
    ::kill(leader ? -pid : pid, SIGKILL);
    int status;
    // Collects the killed child so that it does not remain as a zombie; a wait interrupted by a
    // signal is taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// No value means still running. The exit code is given once: finding the child finished removes
// it, and later polls give -1, as do an unknown id and a child ended by a signal.
std::optional<int> os_child_poll(uint32_t child) {
    std::lock_guard guard(child_lock);
    auto it = children.find(child);
    if (it == children.end()) return -1;
    int status = 0;
    pid_t r = ::waitpid(it->second, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    children.erase(it);
    group_leaders.erase(child);
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

// True means only that xdg-open was started, not that it could open the target.
bool os_desktop_open_with_xdg(const std::string& target) { return os_spawn({"xdg-open", target}, "") != 0; }

namespace {
bool open_with_desktop(const std::string& target) {
    const os_backend* b = os_backend_active();
    return b && b->desktop_open(target);
}
}  // namespace

bool os_open_url(const std::string& url) {
    if (!(url.starts_with("http://") || url.starts_with("https://"))) return false;
    // A link is one argument; a text with control characters or blanks is not a link.
    for (char c : url)
        if (uint8_t(c) <= 0x20) return false;
    return open_with_desktop(url);
}

bool os_open_document(const std::string& path) {
    if (!os_is_file(path)) return false;
    std::string host = os_host_path(path);
    // "-" at the start would read as an option of the opener.
    if (host.starts_with("-")) host = "./" + host;
    // Back to Shift-JIS because os_desktop_open_with_xdg passes its target to os_spawn, which
    // converts arguments to UTF-8.
    return open_with_desktop(utf8_to_sjis(host));
}

std::string os_brivel_variable(const char* name) {
    if (!name || std::strncmp(name, "BRIVEL_", 7) != 0) return {};
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

void os_single_instance_folder_set(const std::string& host_folder) { instance_folder = host_folder; }

std::string os_private_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute XDG_RUNTIME_DIR gives its "brivel" subfolder; otherwise user 1000 gets
    // /tmp/brivel-1000. A folder set for tests replaces either.
    std::string dir = (runtime && *runtime == '/') ? std::string(runtime) : "/tmp/brivel-" + std::to_string(::getuid());
    dir += runtime && *runtime == '/' ? "/brivel" : "";
    if (!instance_folder.empty()) dir = instance_folder;
    ::mkdir(dir.c_str(), 0700);
    struct stat st;
    // The result of mkdir is not looked at, since the folder may exist already; this check
    // decides. lstat does not follow links, so a symbolic link of that name is refused, as is a
    // folder owned by another user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    ::chmod(dir.c_str(), 0700);
    return dir;
}

os_instance os_single_instance(const std::string& name) {
    std::string dir = os_private_folder();
    if (dir.empty()) return os_instance::unavailable;
    // The name is a window title: any text. Its bytes become hex, so it names one file in the folder.
    std::string file = dir + "/instance-";
    static const char hex[] = "0123456789abcdef";
    // Two digits per byte: "Ab" becomes "4162", and a "/" in the title cannot act as a path
    // separator.
    for (char c : name) {
        file += hex[uint8_t(c) >> 4];
        file += hex[uint8_t(c) & 15];
    }
    if (file.size() > 240) file.resize(240);
    // O_CLOEXEC keeps the descriptor out of spawned programs, which would otherwise hold the lock
    // after this process has ended.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return os_instance::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may overwrite it.
        bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? os_instance::other_running : os_instance::unavailable;
    }
    return os_instance::first;  // the descriptor stays open, holding the lock, until the process ends
}

void os_at_exit(void (*fn)()) { exit_steps.push_back(fn); }

void os_set_exit_interceptor(void (*interceptor)(int)) { exit_interceptor = interceptor; }

void os_exit(int code) {
    // A step may itself end the program; each runs once.
    while (!exit_steps.empty()) {
        void (*fn)() = exit_steps.back();
        // Taken off the list before it runs, so a step that calls os_exit goes on with the
        // remaining steps.
        exit_steps.pop_back();
        fn();
    }
    // The steps store settings; the store keeps what was written without flush until now.
    os_store_sync();
    if (const os_backend* b = os_backend_active()) b->exiting(code);
    if (exit_interceptor) exit_interceptor(code);
    // _Exit flushes no streams and runs no destructors or atexit handlers, so buffered output has
    // to be written here. Of the code only the low 8 bits count: 256 ends as 0 and -1 as 255.
    std::fflush(nullptr);
    std::_Exit(code & 0xFF);
}

void os_exit_signals_install() {
    exit_signals.store(0);
    os_exit_signal_pending.store(false);
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the parent process set to be ignored stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_exit_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

// Reads and clears the flag in one step, so one request is reported once.
bool os_exit_request_take() { return os_exit_signal_pending.exchange(false, std::memory_order_relaxed); }
