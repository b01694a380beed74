// Modules: parts of the platform layer built as shared objects that sit beside the program and are
// loaded the first time they are needed, so a run that never needs one never loads the libraries
// it pulls in (SDL, FFmpeg, HarfBuzz). A module takes every os_ function from the program, which
// exports them.
#pragma once
#include <string>

// The entry point named entry of the module file (a bare file name, looked for in the program's
// own folder). The module is loaded once and stays loaded until the process ends; a module that
// cannot be loaded is not tried again. Null when the module cannot be loaded or lacks the entry
// point, with the reason in *why.
void* os_module_entry(const char* file, const char* entry, std::string* why);

// A part that the program loads as a module and that test programs link in (linked, null when
// they do not): linked when it is there, otherwise the table the module's entry point gives (a
// function taking nothing and giving the table). Null when the module cannot be used, after a
// line on stderr that names the part and the reason. The caller asks once and keeps the answer.
const void* os_module_table(const void* linked, const char* file, const char* entry, const char* part);
