// The debug log and the call-chain trace.
//
// In a development run (run_mode 0) the log "debugout.log" in the save base folder collects script
// errors, missing voices and whatever scripts write with the log built-ins, one stamped line each
// (YYMMDD_HHMM, a space, the text). A packaged run writes nothing. Each write opens the file, appends
// and closes it again, so the file is never held open.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The folder put in front of save data, read marks, glyph caches and this log (empty: the current
// folder). At most 511 bytes are kept.
void set_save_base_folder(std::string_view folder);
const std::string& save_base_folder();

// The path of a file kept in the save base folder: the relative path unchanged when the folder is
// empty, else the folder, a "\" and the path ("savedata\brivel_0001.sav").
std::string save_path(std::string_view relative);

// Development run: appends "YYMMDD_HHMM text\n" to save_path("debugout.log"). Nothing in a packaged
// run or when the file cannot be opened.
void debug_log_write(std::string_view text);
// Opens the log in the desktop's viewer (the before-dialog callback runs first).
void debug_log_open();

// The text of the top n values of the current value stack, the top (a built-in's first argument)
// first, each followed by one space: ints "%d", floats "%f", strings their text, arrays
// "[INT_ARRAY]", "[FIXED_ARRAY]", "[STRING_ARRAY]". Cut at 2047 bytes.
std::string format_values(int n);

// Development run: the values (format_values), then one line per call frame of the current thread
// from the innermost to the outermost ("name.bvs(line)", names in lower case), then a line of 19
// hyphens; written to the log and, when out is given, copied there. A packaged run does nothing and
// leaves out untouched.
void debug_log_values(int n, std::string* out = nullptr);

// The name of the script object whose code holds the address, or "(null)".
std::string script_name_at(uint32_t address);
