/*
 * Gives a test a folder on disk that lives as long as its object, and a current folder that lasts
 * for a scope. The path is held as UTF-8 while names arrive as Shift-JIS, so reads and writes
 * build an engine path with file() and turn it back with os_host_path().
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/os_files.h"
#include "platform/sjis.h"

temp_folder::temp_folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brivel-test-XXXXXX").string();
    // mkdtemp fills in the X's inside tmpl itself, so host can be taken from it only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    host = tmpl;
}

temp_folder::~temp_folder() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
}

std::string temp_folder::path() const { return utf8_to_sjis(host); }

std::string temp_folder::file(std::string_view relative) const { return path() + "/" + std::string(relative); }

void temp_folder::write(std::string_view relative, std::span<const uint8_t> bytes) const {
    std::string target = os_host_path(file(relative));
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that did not open is caught here too, as its stream has already failed.
    if (!out) throw std::runtime_error("write " + target);
}

void temp_folder::write(std::string_view relative, std::string_view text) const {
    write(relative, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> temp_folder::read(std::string_view relative) const {
    std::ifstream in(os_host_path(file(relative)), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

scoped_current_folder::scoped_current_folder(const std::string& engine_path) : saved(os_current_folder()) {
    os_set_current_folder(engine_path);
}

scoped_current_folder::~scoped_current_folder() { os_set_current_folder(saved); }
