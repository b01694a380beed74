// Save and system data files from a readable description, written field by field on their own (not
// through the engine's save writer), so tests can hold the engine's files against them.
//
// One statement a line; ";" starts a comment outside quotes. Texts are in double quotes (\" \\ \n
// \xHH). Names are hashed with crc32 as written; #HEX gives a raw hash.
//
//     kind save | system                  the file made (default save)
//     title "text"                        save: the title
//     window_flag N                       save: the message-window flag
//     audio OFFSET BYTE                   save: one byte of the audio region (offset within it)
//     backlog "text"                      save: a text entry appended to the backlog
//     thumbnail W H B G R                 save: W x H pixels of one colour
//     frame OBJECT IP BASE TOP [DISCARD LINE DECIDE CANCEL SKIP BREAK RETURN]
//     seen NAME                           system: a seen key (cut at ".", lower-cased, crc32)
//     var TABLE NAME TYPE VALUE... [@LABEL]
//         TABLE  save | local | stack (save files) or system
//         TYPE   int N | float F | string "text" | int[] D1 D2 D3 N... | float[] D1 D2 D3 F... |
//                string[] D1 D2 D3 ("text" | null)... | ref @LABEL (the object of an earlier value)
//
// Objects are written to the blob once, in the order the values name them (save, local, stack), a
// string array's new element strings directly after its record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file, or none with the first error ("line N: what").
std::optional<std::vector<uint8_t>> save_description_build(std::string_view text, std::string& error);
