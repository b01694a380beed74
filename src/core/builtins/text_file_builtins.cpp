// Text files held by scripts: data files opened for reading by field, line or text, and files the
// player places through the save dialog, written line by line.
//
// A script holds a text file by its id: 1 and up from a run-wide counter, never reused, looked up in
// the list before every use. A handle that names no open file is reported and the built-in gives its
// fallback. A script names a file to create by a bare name; the suggested place is the desktop.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/builtins/text_fields.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "platform/os_files.h"

using namespace builtins;

namespace {

struct text_file {
    int32_t id;
    bool writing;
    text_reader reader;  // reading: the whole file and the pending rest of a line
    os_file out;         // writing
};

std::vector<text_file> text_files;
int32_t next_text_file_id = 1;

text_file* text_file_find(int32_t id) {
    for (text_file& f : text_files)
        if (f.id == id) return &f;
    return nullptr;
}

// The file of argument 1; a handle that names no open file is reported under the built-in's name.
text_file* handle_arg(const builtin_call& call, const char* name) {
    int32_t id = arg_int(call, 1);
    text_file* f = text_file_find(id);
    if (!f) report_error("%s : テキストファイル[%d]は開かれていません", name, id);
    return f;
}

int32_t add_file(text_file&& f) {
    f.id = next_text_file_id++;
    text_files.push_back(std::move(f));
    return text_files.back().id;
}

// textfile_open(name): the data file, found through the data sources; while it is missing, the
// Retry/Cancel box of the file layer is shown.
int textfile_open(const builtin_call& call) {
    data_stream s = Ffopen(arg_text(call, 1), "rb");
    std::vector<uint8_t> bytes = data_stream_read_all(s);
    text_file f{};
    f.reader.data.assign(bytes.begin(), bytes.end());
    vm_push_int(add_file(std::move(f)));
    return 0;
}

// textfile_create(name): the file at the path the player chooses; 0 when the name is not bare, no
// path was chosen or the file cannot be created.
int textfile_create(const builtin_call& call) {
    std::string name = arg_text(call, 1);
    if (!bare_name(name)) {
        report_error("textfile_create : ファイル名[%s]が不正です", name.c_str());
        vm_push_int(0);
        return 0;
    }
    std::optional<std::string> path = general_builtin_hooks.text_save_dialog(text_save_suggested_path(name));
    os_file out = path && !path->empty() ? os_file_open(*path, "wb") : os_file();
    if (!out) {
        vm_push_int(0);
        return 0;
    }
    text_file f{};
    f.writing = true;
    f.out = std::move(out);
    vm_push_int(add_file(std::move(f)));
    return 0;
}

// textfile_write(handle, text): the text and a line feed; gives the handle.
int textfile_write(const builtin_call& call) {
    text_file* f = handle_arg(call, "textfile_write");
    if (!f) {
        vm_push_int(0);
        return 0;
    }
    if (f->writing) {
        std::string line = arg_text(call, 2);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f->out.get());
    }
    vm_push_int(f->id);
    return 0;
}

// The readers. A file opened for writing has nothing to read: it reads as its end.
template <std::string (*read)(text_reader&)>
std::string read_text(text_file& f) {
    return f.writing ? std::string() : read(f.reader);
}

int textfile_read_int(const builtin_call& call) {
    text_file* f = handle_arg(call, "textfile_read_int");
    vm_push_int(f ? text_decimal(read_text<text_reader_field>(*f)) : 0);
    return 0;
}

int textfile_read_field(const builtin_call& call) {
    text_file* f = handle_arg(call, "textfile_read_field$");
    push_text(f ? std::string(text_unquote(read_text<text_reader_field>(*f))) : std::string());
    return 0;
}

int textfile_read_line(const builtin_call& call) {
    text_file* f = handle_arg(call, "textfile_read_line$");
    push_text(f ? read_text<text_reader_next_line>(*f) : std::string());
    return 0;
}

int textfile_read_text(const builtin_call& call) {
    text_file* f = handle_arg(call, "textfile_read_text$");
    push_text(f ? read_text<text_reader_next_text>(*f) : std::string());
    return 0;
}

int textfile_close(const builtin_call& call) {
    if (text_file* f = handle_arg(call, "textfile_close")) text_files.erase(text_files.begin() + (f - text_files.data()));
    vm_push_int(0);
    return 0;
}

constexpr std::array text_file_table = {
    builtin("textfile_open", textfile_open),
    builtin("textfile_create", textfile_create),
    builtin("textfile_write", textfile_write),
    builtin("textfile_read_int", textfile_read_int),
    builtin("textfile_read_field$", textfile_read_field),
    builtin("textfile_read_line$", textfile_read_line),
    builtin("textfile_read_text$", textfile_read_text),
    builtin("textfile_close", textfile_close),
};
static_assert(names_unique(text_file_table));

}  // namespace

std::span<const builtin_entry> text_file_builtins() { return text_file_table; }

int text_file_count() { return int(text_files.size()); }
void text_files_close_all() { text_files.clear(); }

std::string text_save_suggested_path(std::string_view name) {
    std::string folder = os_desktop_folder();
    if (folder.empty() || !os_is_folder(folder)) return std::string(name);
    return folder + "/" + std::string(name);
}
