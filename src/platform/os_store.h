// The key/value store behind the registry options.
//
// Values live under key paths such as "Software\BRIVEL_SYSTEM\BRIVEL_RUNTIME" and are all text
// (Shift-JIS). Key path components and value names compare without regard to ASCII case. A value
// stored with another type (a store file written by hand) reads as missing.
//
// Each key is one file under the store's root ($XDG_CONFIG_HOME/brivel, else ~/.config/brivel),
// in a folder per key component. Components and names are escaped, so no name or value can make a
// second entry or name a file outside the root. Every write replaces the key's file atomically.
// A write without flush may reach the file later: at the next write with flush (which first writes
// every earlier change) or at os_store_sync (the script main loop calls it after every pass; os_exit
// calls it last).
//
// Any thread may call these; a lock of the store's own serialises them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value, or none when the key or the value does not exist.
std::optional<std::string> os_store_read(std::string_view key, std::string_view name);
// Writes the value, creating the key. With flush every change made so far is written and this key's
// file reaches the disk before this returns; false when that fails. Without flush the value is kept
// for the next of those writes (true unless the key is empty or a write to the store has already
// failed in this run).
bool os_store_write(std::string_view key, std::string_view name, std::string_view value, bool flush);
bool os_store_delete_value(std::string_view key, std::string_view name);
// Deletes the key with every key below it.
bool os_store_delete_key(std::string_view key);
// The names of the key's values, in the order they were first written.
std::vector<std::string> os_store_value_names(std::string_view key);

// Writes every change not yet in its file; false when one could not be written.
bool os_store_sync();

// Sets the store's root folder (a host path); used by the headless backend and tests. Changes not
// yet written go to the old root first (unless its folder no longer exists); the cached contents
// are dropped.
void os_store_set_root(std::string_view host_folder);
