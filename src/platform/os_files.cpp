#include "platform/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os_files_internal.h"
#include "platform/sjis.h"

namespace {

std::atomic<int> fail_replace_stage{0};
std::atomic<uint32_t> temp_counter{0};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits an engine path into components at "\" and "/" that are whole characters.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t n = sjis_char_len(path, i);
        if (n == 1 && is_separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
        i += n;
    }
    parts.push_back(path.substr(start));
    return parts;
}

std::string disk_name(std::string_view sjis) { return sjis_to_utf8_strict(sjis).value_or(std::string(sjis)); }
std::string engine_name(std::string_view disk) { return utf8_to_sjis_strict(disk).value_or(std::string(disk)); }

bool host_exists(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

// The entry of folder `dir` (a host path, "" for the current folder) whose engine name equals
// `component` without regard to ASCII case; empty when there is none.
std::string find_case_insensitive(const std::string& dir, std::string_view component) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        if (sjis_iequal(engine_name(n), component)) matches.emplace_back(n);
    }
    ::closedir(d);
    if (matches.empty()) return {};
    // Two names that differ only in case: take the first in byte order, so the choice is stable.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string os_host_path(std::string_view path) {
    if (path.empty()) return {};
    std::vector<std::string_view> parts = split_components(path);
    std::string host;
    std::size_t first = 0;
    if (parts[0].empty()) {  // absolute
        host = "/";
        first = 1;
    }
    bool resolving = true;
    bool need_sep = false;
    for (std::size_t i = first; i < parts.size(); ++i) {
        std::string_view c = parts[i];
        if (c.empty()) continue;
        std::string name = disk_name(c);
        if (resolving && c != "." && c != "..") {
            std::string candidate = host;
            if (need_sep) candidate += '/';
            candidate += name;
            if (!host_exists(candidate)) {
                std::string dir = host;
                if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
                std::string found = find_case_insensitive(dir, c);
                if (found.empty())
                    resolving = false;
                else
                    name = found;
            }
        }
        if (need_sep) host += '/';
        host += name;
        need_sep = true;
    }
    return host.empty() ? std::string(".") : host;
}

bool os_path_is_contained(std::string_view path) {
    if (path.empty()) return false;
    for (std::string_view c : split_components(path)) {
        if (c.empty() || c == "." || c == "..") return false;
        if (c.find(':') != std::string_view::npos) return false;  // a drive letter or a stream name
    }
    return true;
}

void os_file_closer::operator()(std::FILE* f) const {
    if (f) std::fclose(f);
}

os_file os_file_open(std::string_view path, const char* mode) {
    std::string host = os_host_path(path);
    if (host.empty()) return nullptr;
    struct stat st;
    if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return os_file(std::fopen(host.c_str(), mode));
}

bool os_is_file(std::string_view path) {
    struct stat st;
    std::string host = os_host_path(path);
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool os_is_folder(std::string_view path) {
    struct stat st;
    std::string host = os_host_path(path);
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> os_file_size(std::string_view path) {
    struct stat st;
    std::string host = os_host_path(path);
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return uint64_t(st.st_size);
}

std::optional<uint64_t> os_file_time(std::string_view path) {
    struct stat st;
    std::string host = os_host_path(path);
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return std::nullopt;
    int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return os_file_time_from_unix_ns(ns);
}

bool os_set_file_time(std::string_view path, uint64_t file_time) {
    std::string host = os_host_path(path);
    if (host.empty() || file_time < os_unix_epoch_file_time) return false;
    uint64_t ns100 = file_time - os_unix_epoch_file_time;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(ns100 / 10000000);
    times[0].tv_nsec = times[1].tv_nsec = long(ns100 % 10000000) * 100;
    return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

std::vector<os_folder_entry> os_list_folder(std::string_view path) {
    std::vector<os_folder_entry> out;
    std::string host = path.empty() ? std::string(".") : os_host_path(path);
    DIR* d = ::opendir(host.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        bool folder = false;
        if (e->d_type == DT_DIR)
            folder = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            std::string full = host + "/" + std::string(n);
            folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({engine_name(n), folder, n.front() == '.'});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const os_folder_entry& a, const os_folder_entry& b) { return a.name < b.name; });
    return out;
}

std::string os_real_path(std::string_view path) {
    std::string host = os_host_path(path);
    if (host.empty()) return {};
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) return {};
    std::string out = engine_name(real);
    std::free(real);
    return out;
}

bool os_make_folder(std::string_view path) {
    std::string host = os_host_path(path);
    if (host.empty()) return false;
    if (::mkdir(host.c_str(), 0777) == 0) return true;
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_remove_file(std::string_view path) {
    std::string host = os_host_path(path);
    return !host.empty() && ::unlink(host.c_str()) == 0;
}

bool os_copy_file(std::string_view from, std::string_view to) {
    os_file in = os_file_open(from, "rb");
    if (!in) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
    if (std::ferror(in.get())) return false;
    in.reset();
    if (!os_replace_file(to, bytes, false)) return false;
    // A copy keeps the last-write time of its original, so "older than" tests see the source's age.
    if (std::optional<uint64_t> t = os_file_time(from)) os_set_file_time(to, *t);
    return true;
}

// Test hook (headless): 1 fails the next replace while writing, 2 at the rename.
void os_files_fail_next_replace(int stage) { fail_replace_stage = stage; }

bool os_replace_file(std::string_view path, std::span<const uint8_t> bytes, bool durable) {
    return os_replace_host_file(os_host_path(path), bytes, durable);
}

bool os_replace_host_file(const std::string& host, std::span<const uint8_t> bytes, bool durable) {
    if (host.empty()) return false;
    int stage = fail_replace_stage.exchange(0);
    std::string temp = host + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(++temp_counter);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = stage != 1;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += std::size_t(w);
        }
    }
    if (ok && durable && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && stage == 2) ok = false;
    if (ok && ::rename(temp.c_str(), host.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (durable) {
        std::string dir = host.substr(0, host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/'));
        int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

std::string os_current_folder() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return ".";
    return engine_name(buf);
}

bool os_set_current_folder(std::string_view path) {
    std::string host = os_host_path(path);
    return !host.empty() && ::chdir(host.c_str()) == 0;
}

std::string os_program_folder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return os_current_folder();
    std::string p(buf, std::size_t(n));
    std::size_t slash = p.find_last_of('/');
    if (slash != std::string::npos) p.erase(slash == 0 ? 1 : slash);
    return engine_name(p);
}

namespace {
std::string user_folder(const char* xdg_var, const char* fallback) {
    if (const char* v = std::getenv(xdg_var); v && *v) return engine_name(v);
    const char* home = std::getenv("HOME");
    std::string base = home && *home ? home : "/tmp";
    std::string candidate = base + "/" + fallback;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return engine_name(candidate);
    return engine_name(base);
}
}  // namespace

std::string os_documents_folder() { return user_folder("XDG_DOCUMENTS_DIR", "Documents"); }
std::string os_desktop_folder() { return user_folder("XDG_DESKTOP_DIR", "Desktop"); }
