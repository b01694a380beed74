// The script built-ins of pages, pictures and the view: creating, inspecting and releasing pages,
// attaching transparency pages, loading pictures into pages or drawing them onto pages, questions
// about pictures by name, the key of scrambled pictures, and how the screen page is shown in the
// window (view rectangle, scroll offset, zoom, logical window size, full-screen mode size).
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> page_builtins();
// Adds the table to the dispatcher (start-up).
void page_builtins_register();
// Forgets the stored view rectangle (test hook).
void page_builtins_reset();
