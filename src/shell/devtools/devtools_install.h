// The development aids join the program: the loader's compile step, the watch list, the title and
// trace of the message engine, the editor of the error reporter and F11, the dropped scripts, and the
// debugger link of start-up and the line opcode.
#pragma once

void devtools_install();
