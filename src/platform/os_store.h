// The key/value store behind the registry options.
//
// Values live under key paths such as "Software\BRIVEL_SYSTEM\BRIVEL_RUNTIME" and are all text
// (Shift-JIS). Key path components and value names compare without regard to ASCII case. A value
// stored with another type (a store file written by hand) reads as missing.
//
// Each key is one file under the store's root ($XDG_CONFIG_HOME/brivel, else ~/.config/brivel),
// in a folder per key component. Components and names are escaped, so no name or value can make a
// second entry or name a file outside the root. Every write replaces the key's file atomically.
//
// Any thread may call these; a lock of the store's own serialises them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value, or none when the key or the value does not exist.
std::optional<std::string> os_store_read(std::string_view key, std::string_view name);
// Writes the value, creating the key. With flush the file reaches the disk before this returns.
bool os_store_write(std::string_view key, std::string_view name, std::string_view value, bool flush);
bool os_store_delete_value(std::string_view key, std::string_view name);
// Deletes the key with every key below it.
bool os_store_delete_key(std::string_view key);
// The names of the key's values, in the order they were first written.
std::vector<std::string> os_store_value_names(std::string_view key);

// Sets the store's root folder (a host path); used by the headless backend and tests. The cached
// contents are dropped.
void os_store_set_root(std::string_view host_folder);
