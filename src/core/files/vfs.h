// Data sources: every file a game reads is asked for by its bare name and found through an ordered
// list of source sets.
//
// A set is a folder, scanned once at registration, or an archive (N.arc), whose index is read at
// registration. Sets are kept in registration order to the end of the run, and the first set that
// holds a name wins, so a patch set registered earlier overrides the files it replaces.
//
// Lookup order for a name (vfs_open, vfs_locate, vfs_file_size, vfs_exists):
//   1. a name that climbs out of its folder (".." or "." component, absolute path, drive letter,
//      empty component) is never found;
//   2. not a sound file (".ogg", ".wav") and a base folder set: base folder + name;
//   3. a name holding a "\" is looked for nowhere else;
//   4. each set in order, by the key of the lower-cased file name (folder sets: crc64_str, every
//      entry of that key in entry order until one opens; archives: binary search);
//   5. a sound file and a base folder set: base folder + name.
//
// Folder scan: hidden entries are skipped, and so are subfolders whose name ends in ".", equals
// "debuginfo" or "mdb" or contains "backup" (without regard to case), and files ending in ".lnk",
// ".exe", ".com", ".dll", ".log", ".sue", ".vix", ".mdb", ".bvh", ".db" or ".bat". A file's key text is
// the text inside every "[...]" of its folder's path below the folder that holds the set (the set's own
// folder name included), then its name, lower-cased: 001.png in "data\[ev01_]" is found as
// "ev01_001.png". Scans go at most 64 folders deep and never enter a folder that is already being
// scanned (a link back to a folder above).
//
// Every registration, unmounting, lookup and open runs inside the file layer's lock, which is never
// held while a box is up or while a caller reads a stream. Any thread may call the lookups.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/data_stream.h"

enum class source_kind : int32_t {
    folder = 0,
    archive32 = 1,  // archive versions 1 and 2 (32-bit keys)
    archive64 = 2,  // archive version 3 (64-bit keys)
};

struct source_set;

// Registers a set (folder or archive named N, found under the base folder first, then relative to the
// current folder): -1 when there is neither an archive nor a folder holding a file, else the kind
// (0 folder, 1 or 2 archive). An archive already registered with its index stays as it is; any other
// set of that name is emptied and loaded again in place (a folder set sees files added since).
// A damaged archive shows "ファイル[N]が破損しています。再インストールしてください" and ends the
// program with exit code -1.
int add_source_set(std::string_view name, bool sound_only);

// Empties the set of that name (it stays in the list and finds nothing until registered again).
// None when no set has that name.
const source_set* source_set_unmount(std::string_view name);

// The folder searched before (and, for sound files, after) the sets; a "\" is appended when the path
// does not end in a separator. An empty path leaves no base folder.
void vfs_set_base_folder(std::string_view folder);
const std::string& vfs_base_folder();  // main thread

// Opens a data file for reading. Never fails: while the name is not found, a Retry/Cancel box
// "Ffopen : ファイル[name]の読み込みで失敗しました" is shown; Cancel ends the program (exit code -1).
// Archive members are always opened for reading only, whatever the mode.
data_stream Ffopen(std::string_view name, const char* mode = "rb");
// The same without the box: none when the name is not found.
std::optional<data_stream> vfs_open(std::string_view name, const char* mode = "rb");

bool vfs_exists(std::string_view name);
// The archive path of a member, or the full path of a loose file; empty when not found.
std::string vfs_locate(std::string_view name);
// Size in bytes, 0 when not found. Sound-only folder sets are passed over for names that are not
// sound files.
uint64_t vfs_file_size(std::string_view name);
// Last-write time of a loose file (Windows file time); archives are not consulted. 0 when not found.
uint64_t vfs_file_time(std::string_view name);

// Loads the object key stream from the data file "brivel.key" when there is one. True when this call
// loaded a key.
bool vfs_load_object_key();
// True when the object key stream is there, loading it first when it is not: a key file that arrives
// in a data set after start-up (a mount, or a file put in place before Retry) is still found.
bool vfs_object_key_ready();

// The folder scan's rules, for the archive packer, which packs a folder as a set serves it: whether
// the scan passes over a subfolder or a file of that name, and the text that begins the keys of the
// files of a folder path (the text inside its every "[...]").
bool folder_scan_skips_folder(std::string_view name);
bool folder_scan_skips_file(std::string_view name);
std::string folder_scan_key_prefix(std::string_view path);

// The file layer's lock (re-entrant).
std::recursive_mutex& vfs_lock();

// Built-ins: dataset_mount(text) registers the argument's file-name part (no folder, no extension) as
// a set with sound_only 0, dataset_unmount(text) empties that set. Both give 0.
int dataset_mount(std::string_view argument);
int dataset_unmount(std::string_view argument);

// What a set holds, for tests and development aids; none when no set has that name.
struct source_set_info {
    source_kind kind;
    bool sound_only;
    std::string path;
    std::size_t entries;  // index entries or files
};
std::optional<source_set_info> source_set_describe(std::string_view name);
std::size_t source_set_count();

// Forgets every set and the base folder. Test hook.
void vfs_clear();
