// A folder of its own for a test, removed with everything in it at the end of its scope.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct temp_folder {
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder as a host path (UTF-8) and as an engine path (Shift-JIS).
    const std::string& host_path() const { return host; }
    std::string path() const;
    // Engine path of a file inside; "a/b.txt" and "a\\b.txt" both work.
    std::string file(std::string_view relative) const;
    // Writes a file (folders made as needed); relative is Shift-JIS.
    void write(std::string_view relative, std::span<const uint8_t> bytes) const;
    void write(std::string_view relative, std::string_view text) const;
    std::vector<uint8_t> read(std::string_view relative) const;

    std::string host;
};

// Makes the current folder a given one for a scope.
struct scoped_current_folder {
    explicit scoped_current_folder(const std::string& engine_path);
    ~scoped_current_folder();
    std::string saved;
};
