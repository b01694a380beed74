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
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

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

// ASCII is the same bytes in CP932 and UTF-8, and nearly every name is ASCII: those skip iconv.
bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}
std::string disk_name(std::string_view sjis) {
    if (is_ascii(sjis)) return std::string(sjis);
    return sjis_to_utf8_strict(sjis).value_or(std::string(sjis));
}
std::string engine_name(std::string_view disk) {
    if (is_ascii(disk)) return std::string(disk);
    return utf8_to_sjis_strict(disk).value_or(std::string(disk));
}

// Finding names without regard to case reads folder listings, and every path is resolved from its
// first component, so a run that probes many names would list and stat the same few folders over
// and over. A name that is on disk as spelt is taken at once (one lstat, no listing); for the
// others two caches hold what those calls found:
//   - folder listings by host path, each with the folder's modification time when it was read. A
//     listing answers again only while a stat of the folder gives the same time, and only when that
//     time lay at least listing_settle_ns before the reading: a change within the file system's
//     timestamp granularity could otherwise leave the time unchanged. While an os_files_batch
//     lives, a listing read or confirmed in it answers without either test.
//   - the folders that earlier paths went through (a folder and a component to the entry's name on
//     disk), used without asking the disk again.
// When the program itself creates, replaces or removes a file or folder, what it knew of that
// folder is dropped; when it changes the current folder, everything is (keys may be relative to
// it). A folder that another program renames while this one runs keeps its old spelling until the
// program changes something in the folder that holds it.
constexpr int64_t listing_settle_ns = int64_t(2) * 1000000000;

struct folder_entry_name {
    std::string disk;    // the entry's name on disk
    std::string engine;  // the same name as the engine spells it
};

struct folder_listing {
    int64_t time_ns = 0;
    bool settled = false;     // the time lay far enough before the reading to be trusted
    uint64_t checked_in = 0;  // the batch (os_files_batch) in which the disk last confirmed it
    std::vector<folder_entry_name> entries;
};

struct files_cache {
    std::mutex lock;
    std::unordered_map<std::string, folder_listing> listings;
    std::unordered_map<std::string, std::string> folders;  // dir + '/' + component -> disk name
    // A path's folder part as the engine spells it (up to its last separator) -> its host path
    // and whether a separator follows, for folder parts whose every component was found (so each
    // is in `folders`): a path in a folder met before resolves only its last component.
    std::unordered_map<std::string, std::pair<std::string, bool>> resolved;
    uint64_t generation = 0;  // counts the times the caches were dropped
    int batch_depth = 0;      // the os_files_batch objects alive
    uint64_t batch = 0;       // numbers the batches, the one running while batch_depth > 0
};

files_cache& cache() {
    static files_cache instance;
    return instance;
}

void forget_cached_names() {
    files_cache& c = cache();
    std::lock_guard hold(c.lock);
    c.listings.clear();
    c.folders.clear();
    c.resolved.clear();
    ++c.generation;
}

// What creating, replacing or removing the entry at `host` can make stale: its folder's listing
// and the names found in that folder, plus everything cached under a relative path (which may be
// the same folder); the whole-path cache is derived from the names and goes with them. A path
// that is relative or not in plain form (".", "..", "//") drops everything.
void forget_cached_names_around(const std::string& host) {
    const bool plain = !host.empty() && host[0] == '/' && host.find("//") == std::string::npos &&
                       host.find("/./") == std::string::npos && host.find("/../") == std::string::npos &&
                       !host.ends_with("/.") && !host.ends_with("/..");
    if (!plain) {
        forget_cached_names();
        return;
    }
    const std::size_t slash = host.rfind('/');
    const std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
    const std::string names_in = dir + '/';  // the folder-name keys of entries of dir (and below)
    files_cache& c = cache();
    std::lock_guard hold(c.lock);
    std::erase_if(c.listings, [&](const auto& l) { return l.first.empty() || l.first[0] != '/' || l.first == dir; });
    // A key of the current folder's entries is "/" and the name; a key below "/" has two slashes.
    std::erase_if(c.folders, [&](const auto& f) {
        const std::string& key = f.first;
        return key[0] != '/' || key.find('/', 1) == std::string::npos || key.starts_with(names_in);
    });
    c.resolved.clear();
    ++c.generation;
}

int64_t time_ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The listing of folder `dir` (a host path, "" for the current folder), read again unless the cached
// one still holds; nullptr when the folder cannot be read. With only_cached, a listing that would
// have to be read is not, and nullptr comes back. Called with the cache locked.
const folder_listing* listing_of(files_cache& c, const std::string& dir, bool only_cached = false) {
    auto it = c.listings.find(dir);
    const uint64_t batch = c.batch_depth > 0 ? c.batch : 0;
    // Read or confirmed in the running batch: as fresh as a batch asks, settled or not.
    if (batch && it != c.listings.end() && it->second.checked_in == batch) return &it->second;
    if (only_cached && (it == c.listings.end() || !it->second.settled)) return nullptr;
    const char* host = dir.empty() ? "." : dir.c_str();
    struct stat st;
    if (::stat(host, &st) != 0) {
        c.listings.erase(dir);
        return nullptr;
    }
    const int64_t changed = time_ns(st.st_mtim);
    if (it != c.listings.end() && it->second.settled && it->second.time_ns == changed) {
        it->second.checked_in = batch;
        return &it->second;
    }
    if (only_cached) return nullptr;
    DIR* d = ::opendir(host);
    if (!d) return nullptr;
    folder_listing l;
    l.time_ns = changed;
    l.checked_in = batch;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    l.settled = time_ns(now) - changed >= listing_settle_ns;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        l.entries.push_back({std::string(n), engine_name(n)});
    }
    ::closedir(d);
    return &(c.listings[dir] = std::move(l));
}

// The entry of a listing that is `component` (`disk` on disk): the entry spelt so, else the one whose
// engine name equals it without regard to ASCII case (of two, the first in byte order, so the
// choice is stable); nullptr when there is none.
const std::string* entry_in(const folder_listing& l, std::string_view component, const std::string& disk) {
    const std::string* found = nullptr;
    for (const folder_entry_name& e : l.entries) {
        if (e.disk == disk) return &e.disk;
        if (sjis_iequal(e.engine, component) && (!found || e.disk < *found)) found = &e.disk;
    }
    return found;
}

struct entry_found {
    std::string name;     // the entry's name on disk; empty when there is none
    bool absent = false;  // none, as a listing that holds now shows
};

// The entry of folder `dir` (a host path, "" for the current folder) that is `component` (`disk`
// on disk), as entry_in finds it. A folder that a further component goes through is remembered.
entry_found find_entry(const std::string& dir, std::string_view component, const std::string& disk, bool folder) {
    files_cache& c = cache();
    std::lock_guard hold(c.lock);
    std::string key;
    if (folder) {
        key = dir + '/' + std::string(component);
        if (auto it = c.folders.find(key); it != c.folders.end()) return {it->second};
    }
    auto answer = [&](const std::string* found) -> entry_found {
        if (!found) return {{}, true};
        if (folder) c.folders[key] = *found;
        return {*found};
    };
    // A listing that still holds answers at the cost of one stat of its folder, present or not.
    if (const folder_listing* l = listing_of(c, dir, true)) return answer(entry_in(*l, component, disk));
    // Otherwise the entry spelt as asked is the answer whenever it exists, so the listing is read
    // only for a name that is not there as spelt (a name held in its bytes only while it has no NUL).
    const std::string full = dir.empty() ? disk : dir + (dir == "/" ? "" : "/") + disk;
    struct stat st;
    const bool there = ::lstat(full.c_str(), &st) == 0;
    if (there && disk.find('\0') == std::string::npos) {
        if (folder) c.folders[key] = disk;
        return {disk};
    }
    const folder_listing* l = listing_of(c, dir);
    // A folder that can be searched but not listed: only the name as spelt can be found.
    if (!l) return {there ? disk : std::string()};
    return answer(entry_in(*l, component, disk));
}

// The host path of an engine path (os_host_path); *absent is set when a component is known not to
// exist, so the path names nothing.
std::string resolve_path(std::string_view path, bool* absent) {
    *absent = false;
    if (path.empty()) return {};
    std::vector<std::string_view> parts = split_components(path);
    std::string host;
    std::size_t first = 0;
    if (parts[0].empty()) {  // absolute
        host = "/";
        first = 1;
    }
    std::size_t last = parts.size();  // past the last component that names something
    while (last > first && parts[last - 1].empty()) --last;
    bool resolving = true;
    bool need_sep = false;
    // A path whose last component names something, in a folder part resolved before, starts there.
    const std::size_t last_part = parts.size() - 1;
    const bool in_folder = last_part > first && !parts[last_part].empty() && path.find('\0') == std::string_view::npos;
    const std::string_view folder_part = in_folder ? path.substr(0, std::size_t(parts[last_part].data() - path.data())) : "";
    std::size_t from = first;
    uint64_t generation = 0;
    if (in_folder) {
        files_cache& fc = cache();
        std::lock_guard hold(fc.lock);
        generation = fc.generation;
        if (auto it = fc.resolved.find(std::string(folder_part)); it != fc.resolved.end()) {
            host = it->second.first;
            need_sep = it->second.second;
            from = last_part;
        }
    }
    for (std::size_t i = from; i < parts.size(); ++i) {
        std::string_view c = parts[i];
        if (in_folder && i == last_part && from != last_part && resolving) {
            files_cache& fc = cache();
            std::lock_guard hold(fc.lock);
            // Unless the caches were dropped meanwhile, when what was found may be out of date.
            if (fc.generation == generation) fc.resolved.try_emplace(std::string(folder_part), host, need_sep);
        }
        if (c.empty()) continue;
        std::string name = disk_name(c);
        if (resolving && c != "." && c != "..") {
            std::string dir = host;
            if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            entry_found found = find_entry(dir, c, name, i + 1 < last);
            if (found.name.empty()) {
                resolving = false;
                *absent = found.absent;
            } else {
                name = std::move(found.name);
            }
        }
        if (need_sep) host += '/';
        host += name;
        need_sep = true;
    }
    return host.empty() ? std::string(".") : host;
}

}  // namespace

os_files_batch::os_files_batch() {
    files_cache& c = cache();
    std::lock_guard hold(c.lock);
    if (c.batch_depth++ == 0) ++c.batch;
}

os_files_batch::~os_files_batch() {
    files_cache& c = cache();
    std::lock_guard hold(c.lock);
    --c.batch_depth;
}

std::string os_host_path(std::string_view path) {
    bool absent;
    return resolve_path(path, &absent);
}

namespace {
// The status of what an engine path names; none when it names nothing.
std::optional<struct stat> status_of(std::string_view path) {
    bool absent;
    const std::string host = resolve_path(path, &absent);
    struct stat st;
    if (host.empty() || absent || ::stat(host.c_str(), &st) != 0) return std::nullopt;
    return st;
}
}  // namespace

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
    bool absent;
    std::string host = resolve_path(path, &absent);
    if (host.empty()) return nullptr;
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    if (absent && !writes) return nullptr;
    struct stat st;
    const bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return nullptr;
    // A mode that writes creates the file when it is not there (writing to one that is, as the
    // debug log does on every line, leaves every listing as it was).
    if (!exists && writes) forget_cached_names_around(host);
    return os_file(std::fopen(host.c_str(), mode));
}

bool os_read_file(std::string_view path, std::vector<uint8_t>& bytes, std::size_t limit) {
    bool absent;
    const std::string host = resolve_path(path, &absent);
    if (host.empty() || absent) return false;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size the file has now, read straight into the vector; a file that grew meanwhile is read on
    // through a small buffer to its end, so the usual last read (of nothing) never grows the vector.
    std::size_t size = 0;
    if (ok) bytes.resize(std::min(std::size_t(std::max<off_t>(st.st_size, 0)), limit));
    uint8_t more[4096];
    while (ok && size < limit) {
        const bool inside = size < bytes.size();
        uint8_t* to = inside ? bytes.data() + size : more;
        const std::size_t room = inside ? bytes.size() - size : std::min(sizeof more, limit - size);
        const ssize_t n = ::read(fd, to, room);
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        if (n == 0) break;
        if (!inside) bytes.insert(bytes.end(), more, more + n);
        size += std::size_t(n);
    }
    ::close(fd);
    if (ok) bytes.resize(size);
    return ok;
}

bool os_is_file(std::string_view path) {
    const std::optional<struct stat> st = status_of(path);
    return st && S_ISREG(st->st_mode);
}

bool os_is_folder(std::string_view path) {
    const std::optional<struct stat> st = status_of(path);
    return st && S_ISDIR(st->st_mode);
}

std::optional<uint64_t> os_file_size(std::string_view path) {
    const std::optional<struct stat> st = status_of(path);
    if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
    return uint64_t(st->st_size);
}

std::optional<uint64_t> os_file_time(std::string_view path) {
    const std::optional<struct stat> st = status_of(path);
    if (!st) return std::nullopt;
    return os_file_time_from_unix_ns(time_ns(st->st_mtim));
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
    forget_cached_names_around(host);
    if (::mkdir(host.c_str(), 0777) == 0) return true;
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_remove_file(std::string_view path) {
    std::string host = os_host_path(path);
    if (!host.empty()) forget_cached_names_around(host);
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

// Test hook (headless): 1 fails the next replace while writing, 2 at the rename, 3 at the flush.
void os_files_fail_next_replace(int stage) { fail_replace_stage = stage; }

bool os_replace_file(std::string_view path, std::span<const uint8_t> bytes, bool durable) {
    return os_replace_host_file(os_host_path(path), bytes, durable);
}

bool os_replace_host_file(const std::string& host, std::span<const uint8_t> bytes, bool durable) {
    if (host.empty()) return false;
    forget_cached_names_around(host);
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
    if (ok && stage == 3) ok = false;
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

namespace {
// The program changes its current folder only through os_set_current_folder, so the folder's name
// is asked for once after each change; empty until then.
std::mutex current_folder_lock;
std::string current_folder_name;
}  // namespace

std::string os_current_folder() {
    std::lock_guard hold(current_folder_lock);
    if (current_folder_name.empty()) {
        char buf[PATH_MAX];
        if (!::getcwd(buf, sizeof buf)) return ".";
        current_folder_name = engine_name(buf);
    }
    return current_folder_name;
}

bool os_set_current_folder(std::string_view path) {
    std::string host = os_host_path(path);
    forget_cached_names();
    std::lock_guard hold(current_folder_lock);
    current_folder_name.clear();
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

std::string os_user_data_folder() {
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/') return engine_name(v);
    const char* home = std::getenv("HOME");
    std::string base = home && *home ? home : "/tmp";
    return engine_name(base + "/.local/share");
}

bool os_same_volume(std::string_view a, std::string_view b) {
    struct stat sa, sb;
    std::string ha = os_host_path(a), hb = os_host_path(b);
    if (ha.empty() || hb.empty() || ::stat(ha.c_str(), &sa) != 0 || ::stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev;
}

bool os_folder_writable(std::string_view path) {
    std::string host = os_host_path(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::access(host.c_str(), W_OK | X_OK) == 0;
}
