// The movie built-ins and what they share with the tests.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "core/vm/builtin.h"

std::span<const builtin_entry> movie_builtins();

// A movie's file: the name itself when it is a file, else "movie\" + name; none when neither is, or
// when the name would leave the game folder (an absolute path, "..").
std::optional<std::string> movie_find_file(const std::string& name);

// Ends every sound of the engine and closes its device, so the movie has the sound to itself; the
// movie's own buffer keeps the mixer open, and the next sound opens the device again.
void movie_stop_engine_sound();
