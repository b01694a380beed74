// The debug log and the call-chain trace.
//
// In a development run (run_mode 0) the log "debugout.log" in the save base folder collects script
// errors, missing voices and whatever scripts write with the log built-ins, one stamped line each
// (YYMMDD_HHMM, a space, the text). A packaged run writes nothing. Each write opens the file, appends
// and closes it again, so the file is never held open.
//
// The script location of the trace comes from script_provider (script_provider.h): without a script
// machine the trace lists no frames.
#pragma once
#include <string>
#include <string_view>

// Development run: appends "YYMMDD_HHMM text\n" to save_path("debugout.log"). Nothing in a packaged
// run or when the file cannot be opened.
void debug_log_write(std::string_view text);
// Opens the log in the desktop's viewer (the before-dialog callback runs first).
void debug_log_open();

// Development run: the text of the top n values of the value stack (format_values), then one line per
// call frame of the current thread from the innermost to the outermost ("name.bvs(line)", names in
// lower case), then a line of 19 hyphens; written to the log and, when out is given, copied there. A
// packaged run does nothing and leaves out untouched.
void debug_log_values(int n, std::string* out = nullptr);
