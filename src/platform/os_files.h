// Files and folders.
//
// Paths crossing this seam are the engine's: Shift-JIS text with "\" or "/" between components,
// relative to the current folder unless they begin with "/". The layer turns them into host paths:
// "\" becomes "/" (a "\" that is the trail byte of a double-byte character is left alone), each
// existing component is matched without regard to ASCII case, as Windows does, and names are
// converted to UTF-8 for the disk. Names read from the disk come back as Shift-JIS.
//
// File times are Windows file times: 100 ns units since 1601-01-01 UTC.
//
// Any thread may call these; what they keep is only what they found on the disk (see os_files.cpp).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The host path for an engine path: existing components resolved without regard to case, the rest
// converted as written. Empty for an empty path.
std::string os_host_path(std::string_view path);

// A run of lookups that belong together, such as probing every data-set name at start-up: while
// one of these lives (on any thread), a folder listing read or confirmed once answers again without
// asking the disk, even for a folder changed a moment ago, so a hundred names in one folder cost one
// reading of it, not a hundred. What the program itself writes is seen at once as always; an entry
// another program makes meanwhile may be missed until the batch ends.
class os_files_batch {
public:
    os_files_batch();
    ~os_files_batch();
    os_files_batch(const os_files_batch&) = delete;
    os_files_batch& operator=(const os_files_batch&) = delete;
};

// Whether a name is a plain relative path that stays inside its folder: not absolute, no drive
// letter, no "." or ".." component, no empty component. "a\b.png" is contained, "..\x" and "/x" not.
bool os_path_is_contained(std::string_view path);

struct os_file_closer {
    void operator()(std::FILE* f) const;
};
using os_file = std::unique_ptr<std::FILE, os_file_closer>;

// Opens a file with an fopen mode ("rb", "wb", "ab", "r+b"). None when it cannot be opened; a folder
// never opens.
os_file os_file_open(std::string_view path, const char* mode);

// Reads a regular file whole into bytes, at most limit bytes of it, reusing the vector's block: a
// caller that keeps its vector reads the next file of the same size with no allocation. False (bytes
// left in no particular state) when the path is no regular file or it cannot be read.
bool os_read_file(std::string_view path, std::vector<uint8_t>& bytes, std::size_t limit = SIZE_MAX);

bool os_is_file(std::string_view path);
bool os_is_folder(std::string_view path);
std::optional<uint64_t> os_file_size(std::string_view path);
std::optional<uint64_t> os_file_time(std::string_view path);
bool os_set_file_time(std::string_view path, uint64_t file_time);

// Converts between Windows file times and Unix times in nanoseconds.
constexpr uint64_t os_unix_epoch_file_time = 116444736000000000ull;
constexpr uint64_t os_file_time_from_unix_ns(int64_t ns) { return uint64_t(ns / 100) + os_unix_epoch_file_time; }

struct os_folder_entry {
    std::string name;  // Shift-JIS (a name that has no Shift-JIS form keeps its disk bytes)
    bool is_folder;
    bool hidden;  // a name beginning with "."
};
// The entries of a folder without "." and "..", sorted by name bytes. Empty when it cannot be read.
std::vector<os_folder_entry> os_list_folder(std::string_view path);

// The path with every link and "." or ".." resolved, absolute (Shift-JIS); empty when it does not
// exist. Two paths name the same folder when their real paths are equal.
std::string os_real_path(std::string_view path);

// Creates one folder; true when it exists afterwards.
bool os_make_folder(std::string_view path);
bool os_remove_file(std::string_view path);
bool os_copy_file(std::string_view from, std::string_view to);

// Writes the bytes to a temporary file in the same folder and renames it over path, so that a crash
// or a full disk never leaves a half-written file where a good one stood. With durable, the data and
// the rename reach the disk before this returns.
bool os_replace_file(std::string_view path, std::span<const uint8_t> bytes, bool durable);

// The current folder and the folder of the program, as absolute Shift-JIS paths without a trailing
// separator.
std::string os_current_folder();
bool os_set_current_folder(std::string_view path);
std::string os_program_folder();
// The user's documents and desktop folders (XDG), absolute.
std::string os_documents_folder();
std::string os_desktop_folder();
// The user's data folder: $XDG_DATA_HOME when it is absolute, else ~/.local/share (it may not exist).
std::string os_user_data_folder();

// Whether two existing paths lie on the same volume (one file system). False when either is missing.
bool os_same_volume(std::string_view a, std::string_view b);
// Whether this process may create files in the folder (it exists and is writable to us).
bool os_folder_writable(std::string_view path);
