// The fast-read file of a development run: "fastread.inf", else "fastread.txt", in the game's folder.
//
//   one setting per line, "\n" or "\r\n" between lines
//   everything from the first ";" and from the first "//" on is a comment
//   bytes up to 0x20 around what is left are dropped; lines left empty are skipped
//   usable line 1: the folder of the fast-read copies and of the save data
//   usable line 2: not used
//   usable line 3: the editor command
//
// A line is taken whole, however long (a folder cut to a buffer would name another folder); a NUL
// byte ends its line. The file is the developer's own, read only in development runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The file's usable lines in order, at most `wanted` of them.
std::vector<std::string> fast_read_lines(std::span<const uint8_t> bytes, std::size_t wanted = 3);
