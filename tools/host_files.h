// Whole files of the host, for the tools: read at once, written at once. Paths are the host's own
// (UTF-8), as given on a command line. Plain C streams, so that a read error is a result and never
// an exception.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

// The bytes of a regular file; none when it is missing, is a folder or cannot be read.
inline std::optional<std::vector<uint8_t>> host_read_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + n);
    bool ok = !std::ferror(in);
    std::fclose(in);
    if (!ok) return std::nullopt;
    return bytes;
}

// Writes (or replaces) a file; false when it cannot be written whole.
inline bool host_write_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}
