// The key/value store.
//
// Layout under the root folder: one folder per key component, named "k_" and the component with
// ASCII letters lowered and every byte outside [a-z0-9_-] written as %XX (so no component can be
// "." or ".." or hold a separator); the key's values are in "values.txt" inside its folder, in the
// text drawn in store_file.h.
//
// A write that leaves a key's values as they were changes nothing. A write without flush only
// changes the key in memory and marks it changed; changed keys reach their files together, in the
// order they first changed, at the next write with flush (before that write's own key, so
// everything written earlier is on disk when it returns) or at os_store_sync, which the main loop
// calls at the end of every pass and the exit calls last. A start that sets a dozen values then
// rewrites each file once instead of a dozen times, and a crash loses at most what the pass it ends
// in wrote without flush.
//
// A store that cannot be written (a read-only or missing configuration folder) keeps working from
// memory for the rest of the run; the first failed write says so on stderr, naming the folder, so
// the user learns why settings do not last.
#include "platform/os_store.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/os_files.h"
#include "platform/os_files_internal.h"
#include "platform/sjis.h"
#include "platform/store_file.h"

namespace {

struct store_key {
    bool loaded = false;
    bool changed = false;  // the values differ from what was last written
    bool in_file = true;   // the file holds the values (false after a failed write)
    bool durable = false;  // ... and reached the disk through a flushed write since they last changed
    std::vector<store_value> values;
};

std::recursive_mutex store_lock;
std::string root;                       // host path, set on first use
std::map<std::string, store_key> keys;  // by folder path
bool write_failure_told = false;        // the stderr line of this root was written
std::vector<std::string> changed_order;  // folders of changed keys, in the order they first changed
std::atomic<bool> unwritten{false};      // changed_order is not empty: os_store_sync has work

const char hex[] = "0123456789ABCDEF";

std::string escape_component(std::string_view c) {
    std::string out = "k_";
    for (char ch : c) {
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-') {
            out += ch;
        } else {
            out += '%';
            out += hex[uint8_t(ch) >> 4];
            out += hex[uint8_t(ch) & 15];
        }
    }
    return out;
}

const std::string& store_root() {
    if (root.empty()) {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        if (xdg && *xdg == '/') {
            root = xdg;
        } else {
            const char* home = std::getenv("HOME");
            root = std::string(home && *home ? home : "/tmp") + "/.config";
        }
        root += "/brivel";
    }
    return root;
}

// The key's folder (a host path), or empty for an empty key. Components split at "\" (whole
// characters only); empty components are dropped.
std::string key_folder(std::string_view key) {
    std::string folder;
    std::size_t start = 0;
    auto add = [&](std::size_t end) {
        if (end <= start) return;
        folder += '/';
        folder += escape_component(key.substr(start, end - start));
    };
    for (std::size_t i = 0; i < key.size();) {
        std::size_t n = sjis_char_len(key, i);
        if (n == 1 && (key[i] == '\\' || key[i] == '/')) {
            add(i);
            start = i + 1;
        }
        i += n;
    }
    add(key.size());
    if (folder.empty()) return {};
    return store_root() + folder;
}

store_key& load_key(const std::string& folder) {
    store_key& k = keys[folder];
    if (k.loaded) return k;
    k.loaded = true;
    os_file f(std::fopen((folder + "/values.txt").c_str(), "rb"));
    if (!f) return k;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    k.values = store_file_parse(text);
    return k;
}

void tell_write_failure(const std::string& folder, int error) {
    if (write_failure_told) return;
    write_failure_told = true;
    std::fprintf(stderr, "brivel: settings cannot be saved in the folder %s%s%s; changes last only until exit\n",
                 folder.c_str(), error ? ": " : "", error ? std::strerror(error) : "");
}

bool save_key(const std::string& folder, const store_key& k, bool flush) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        tell_write_failure(folder, ec.value());
        return false;
    }
    std::string text = store_file_text(k.values);
    errno = 0;
    bool ok = os_replace_host_file(folder + "/values.txt",
                                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), flush);
    if (!ok) tell_write_failure(folder, errno);
    return ok;
}

void mark_changed(const std::string& folder, store_key& k) {
    k.durable = false;
    if (k.changed) return;
    k.changed = true;
    changed_order.push_back(folder);
    unwritten.store(true, std::memory_order_release);
}

// Writes the key's file now, with or without flush, and notes what the file then holds.
bool write_key(const std::string& folder, store_key& k, bool flush) {
    k.changed = false;
    const bool ok = save_key(folder, k, flush);
    k.in_file = ok;
    k.durable = ok && flush;
    return ok;
}

// Writes every changed key but `except` (which the caller writes itself), oldest change first;
// false when one could not be written.
bool write_changed(const std::string& except) {
    bool ok = true;
    std::vector<std::string> order = std::move(changed_order);
    changed_order.clear();
    unwritten.store(false, std::memory_order_release);
    for (const std::string& folder : order) {
        if (folder == except) continue;
        auto it = keys.find(folder);
        if (it == keys.end() || !it->second.changed) continue;  // deleted since, or written
        if (!write_key(folder, it->second, false)) ok = false;
    }
    return ok;
}

store_value* find_value(store_key& k, std::string_view name) {
    for (store_value& v : k.values)
        if (sjis_iequal(v.name, name)) return &v;
    return nullptr;
}

}  // namespace

std::optional<std::string> os_store_read(std::string_view key, std::string_view name) {
    std::lock_guard guard(store_lock);
    std::string folder = key_folder(key);
    if (folder.empty()) return std::nullopt;
    store_value* v = find_value(load_key(folder), name);
    if (!v || v->type != store_text_type) return std::nullopt;
    return v->value;
}

bool os_store_write(std::string_view key, std::string_view name, std::string_view value, bool flush) {
    std::lock_guard guard(store_lock);
    std::string folder = key_folder(key);
    if (folder.empty()) return false;
    store_key& k = load_key(folder);
    bool same = false;  // the key already holds the value: its file needs no new text
    if (store_value* v = find_value(k, name)) {
        same = v->type == store_text_type && v->value == value;
        if (!same) {
            v->type = std::string(store_text_type);
            v->value = std::string(value);
        }
    } else {
        k.values.push_back({store_text_type, std::string(name), std::string(value)});
    }
    if (!same || !k.in_file) mark_changed(folder, k);
    // Kept for later: true unless a write to this store has already failed in this run.
    if (!flush) return !write_failure_told;
    write_changed(folder);
    if (!k.changed && k.durable) return true;  // on the disk as it stands since its last flush
    return write_key(folder, k, true);
}

bool os_store_delete_value(std::string_view key, std::string_view name) {
    std::lock_guard guard(store_lock);
    std::string folder = key_folder(key);
    if (folder.empty()) return false;
    store_key& k = load_key(folder);
    std::size_t before = k.values.size();
    std::erase_if(k.values, [&](const store_value& v) { return sjis_iequal(v.name, name); });
    if (k.values.size() == before) return false;
    mark_changed(folder, k);
    return true;
}

bool os_store_delete_key(std::string_view key) {
    std::lock_guard guard(store_lock);
    std::string folder = key_folder(key);
    if (folder.empty()) return false;
    bool held = false;  // a key of the tree holds values that never reached its file
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == folder || it->first.starts_with(folder + "/")) {
            held = held || (it->second.changed && !it->second.values.empty());
            it = keys.erase(it);
        } else {
            ++it;
        }
    }
    std::error_code ec;
    const bool removed = std::filesystem::remove_all(folder, ec) > 0;
    return !ec && (removed || held);
}

std::vector<std::string> os_store_value_names(std::string_view key) {
    std::lock_guard guard(store_lock);
    std::vector<std::string> names;
    std::string folder = key_folder(key);
    if (folder.empty()) return names;
    for (const store_value& v : load_key(folder).values)
        if (v.type == store_text_type) names.push_back(v.name);
    return names;
}

bool os_store_sync() {
    // The main loop asks on every pass; a pass that changed nothing takes no lock.
    if (!unwritten.load(std::memory_order_acquire)) return true;
    std::lock_guard guard(store_lock);
    return write_changed({});
}

void os_store_set_root(std::string_view host_folder) {
    std::lock_guard guard(store_lock);
    // What the old root was to receive goes there first, unless that folder is gone (a test's
    // temporary store), which no write should bring back.
    std::error_code ec;
    if (!root.empty() && std::filesystem::is_directory(root, ec)) write_changed({});
    changed_order.clear();
    root = host_folder;
    keys.clear();
    write_failure_told = false;
}
