// Which file a save or load uses (numbered slots, the last-save file, the ring of eight quick saves),
// the thumbnail of the next save, and the save built-ins.
//
// Slot codes: below 0 or 10001 "savedata\brivel_last.sav"; 0 .. 9999 "savedata\brivel_%04d.sav";
// any other code from 10000 up the quick file (QuickNum + 10011 - code) modulo 8 (floor modulo, so
// every code names a ring file), 10003 the newest and 10010 the oldest.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/vm/builtin.h"

// The quick file index of a code from 10000 up (not 10001), with the stored QuickNum.
int quick_index(int32_t code, int32_t quick_num);
// The engine path of a slot code (under the save base) and of a numbered slot whatever the code.
std::string slot_path(int32_t code);
std::string numbered_slot_path(int32_t code);
std::string quick_file_path(int index);
// QuickNum taken modulo 8.
int quick_num();

// The slot's title (empty when the file is missing or not a save file) and last-write time as
// "YY/MM/DD hh:mm:ss" in local time (empty likewise).
std::string slot_title_read(int32_t code);
std::string slot_date_read(int32_t code);
// The thumbnail stored in a slot's file: empty when the file, its magic or its pixels are missing.
struct stored_thumbnail {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
};
stored_thumbnail slot_thumbnail(int32_t code);
// Rewrites the title of a save file in place, keeping its last-write time. False when it was not
// written.
bool slot_title_write(int32_t code, std::string_view text);

// Writes the last snapshot to the slot while saving is offered; true when written.
bool savefile_save(int32_t code);
// Asks for a load of the slot: 0 when the file was read and staged, -1 when it is missing or damaged.
int savefile_load(int32_t code);
// The native quick save and quick load (-1 when a load is now pending, else 0).
void quick_save();
int quick_load();
// F2's and the menu's test: saving is offered and a snapshot exists.
bool save_possible_now();

// The averaged reduction of a rectangle of a 32-bit page into dw x dh pixels (B, G, R, 0), the
// rectangle clipped to the page first. Empty when nothing of it lies on the page or a size is below 1.
struct page;
std::vector<uint8_t> thumbnail_sample(const page& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                      int32_t dw, int32_t dh);
// thumbnail_grab: W x H of the page (0 x 0: no thumbnail). False (nothing changed) for a page that is
// missing or not 32-bit, or a size out of range.
bool thumbnail_grab(int32_t w, int32_t h, uint32_t page_handle);

std::span<const builtin_entry> save_builtins();
