// Files dropped on a window.
//
// Each drop posts one OS_MSG_DROPFILES to the window it landed on, and its names wait in a small
// queue until the window procedure takes them. A procedure that handles the message takes the names
// even when it refuses the drop, so that the next message finds its own names; when nobody takes
// them, the oldest drop is forgotten once os_drop_queue_limit drops are waiting.
//
// Names are absolute host paths as Shift-JIS; a name with no Shift-JIS form keeps its disk bytes.
// Main thread only.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t os_drop_queue_limit = 16;

// The names of the oldest drop not yet taken, which is then forgotten; empty when none waits.
std::vector<std::string> os_take_dropped_files();

// For the backends: queues the names of one drop (an empty drop is not queued) and forgets every
// waiting drop.
void os_drop_push(std::vector<std::string> names);
void os_drop_clear();
