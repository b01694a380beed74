// File helpers on host paths (UTF-8, "/"), for the platform layer's own files.
#pragma once
#include <cstdint>
#include <span>
#include <string>

bool os_replace_host_file(const std::string& host_path, std::span<const uint8_t> bytes, bool durable);
// Test hook: 1 fails the next replace while writing, 2 at the rename; 0 clears it.
void os_files_fail_next_replace(int stage);
