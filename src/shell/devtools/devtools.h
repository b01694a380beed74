// The development aids of a development run (run_mode 0): scripts compiled on the spot by the game's
// compiler, the script position in the window title, the text trace, the watch list in the status
// bar and the author's editor opened at a line. In a packaged run every operation does nothing.
//
// The compiler and the editor are other programs, started with argument vectors, never through a
// shell. The compiler is the file "BrivelCompile.exe" in the folder of the source, started only for a
// source inside the game's folder tree, as
//     BrivelCompile.exe /f /t /d /txt /s<full source path>
// (the path one word whatever it holds) in the source's folder. Its exit status is its reply: 0 has
// compiled, anything else has failed (compiler_reply).
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- Compiling.

// Makes sure an up-to-date object "N.bvo" exists before the loader reads it: a missing object is
// compiled from "N.txt" or "N.bvs" (the sets "scenario", "scenario9" ... "scenario1" registered again
// afterwards, so it is found), an object older than its source (by more than 4 us) is deleted and
// compiled again. An object inside an archive, or one whose source cannot be opened, is loaded as it
// is. Neither object nor source: "LoadObject : ファイル[N.bvo]が存在しません。" and, after Retry, the
// sets registered again and the search starts over.
void LoadObject(const char* name);
// Whether an object written at object_time (a file time, 100 ns units) is up to date with a source
// written at source_time: not more than 4 us older.
constexpr bool object_up_to_date(uint64_t object_time, uint64_t source_time) { return object_time + 40 >= source_time; }
// Runs the compiler on the source and waits for its reply, at most the compile time limit of real
// time (then the compiler and whatever it started are killed and the compile has failed). Nothing
// waits when it cannot be started.
void compile_and_wait(const std::string& source);
// Starts the compiler on a dropped script without waiting; its end is the reply (devtools_poll).
// A source outside the game's folder tree, or without a compiler beside it, is forgotten like a file
// of another type.
void compile_dropped(const std::string& path);
// The source of an object: its folder's last component dropped, the extension replaced
// ("src/obj/start.bvo", "txt" -> "src/start.txt").
std::string source_path_for(std::string_view object_path, std::string_view extension);
// source_path_for of where "N.bvo" is found; empty when it is not found.
std::string source_path_of(std::string_view name, std::string_view extension);
// The compiler's words for a source (its real path), or none when it may not or cannot run: a source
// outside the game's folder, or no compiler file beside it.
struct compiler_command {
    std::vector<std::string> words;
    std::string folder;
};
std::optional<compiler_command> compiler_command_for(const std::string& source);
// The compile wait's limit in milliseconds of real time (60,000; tests shorten it).
void compile_time_limit_set(uint32_t ms);
// Takes the end of a compile started without waiting and reaps the editors that ended; called every
// pass of the main loop.
void devtools_poll();

// --- The editor.

// The editor command's words: split at blanks and tabs, double quotes grouping (and dropped), then
// the first "%fn%" replaced by the source path and the first "%line%" by the line. None for a command
// longer than 2047 bytes or without words.
std::optional<std::vector<std::string>> editor_command_words(std::string_view command, std::string_view source,
                                                             int32_t line);
// Runs the editor command at a line of a script ("START.BVO" or "start"); the source is
// source_path_of the name with "txt" when that file can be opened, else "bvs".
void editor_open_at_line(const char* object_name, int32_t line);
// The same at the position last shown in the title (F11).
void editor_open_at_title_line();

// --- Title, trace and watch list.

// The position shown: the file-name part of the script (no extension) and the line.
struct script_position {
    std::string name;
    int32_t line;
};
const script_position& current_position();
// The innermost frame of the current thread whose script has read marks (frame 0 when none has)
// becomes the position, and the title "NAME(line)" unless fast skip is on.
void title_show_thread_line();
// The same for the current frame.
void title_show_current_line();
// The trace: restarted as "NAME.bvs(line)\n", appended to, copied with a blank line after it. It
// keeps at most 8191 bytes, cut at a character boundary.
void trace_restart();
void trace_append(const char* text);
void trace_copy();
const std::string& trace_text();
// The status-bar text of a watch list: per word beginning with "#" or "@" (with "@GLOBAL" added when
// it has no "@" after its first character), found in the system or save scope, "%d ", "%e ",
// "\"text\" " or "??? "; other words are skipped.
std::string watch_list_text(std::string_view list);
// At most every 10 ms, the watch list's text in the status bar.
void watch_list_update();
// The path of a desktop folder by its CSIDL number (5 the documents, 0x10 the desktop): true and the
// path, false for another number or a folder that cannot be found.
bool special_folder_path(int folder_id, std::string* path);

// Everything back to the start (tests).
void devtools_state_clear();
