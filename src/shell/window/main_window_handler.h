// The main window handler: the first member of the main window's handler chain. It turns menu
// commands, function keys, the close box and dropped scripts into the shell's actions and system
// requests (system_requests.h), keeps the menu bar's checks and greyed items in step, and asks the
// quit question.
//
// The menu bar is the variant the settings choose (resources/main_menus.h). With KOSTANEMENU the bar
// is kept hidden: Alt or F10 lays it over the client area's top until it closes again.
//
// Messages the system's own tools send (the compiler's replies, the debugger's quit) are taken only
// through the calls below, which our own compiler and debugger link make; the same numbers posted to
// the window by anyone else do nothing.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os_window.h"

// Adds the handler to the chain and builds the menu bar of the chosen variant. When the main window
// exists the bar is shown in it at once (main_window_menu_show); otherwise start-up calls that once
// the window is made.
void main_window_handler_install();
// Shows the built bar in the window, reads the settings that trim it, takes item 40037 out in a
// packaged run and, with KOSTANEMENU, keeps the bar hidden until Alt or F10 calls it.
void main_window_menu_show(os_window window);

// The member of the chain.
int main_window_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Checks and greyed items of the bar: full screen or window, the save items, the choices, the movie
// method, the difficulty and the game speed.
void menu_update_checks();
// Opens HELP_FILE unless it is "none": a link (http or https) with the desktop's opener, or a file
// inside the game's folder as a document. Anything else is not opened.
void help_file_open();
// The close box and the quit item: "終了してよろしいですか？"; Yes ends the run in order, No keeps the
// crash flag set for this run.
void quit_confirm();
// The orderly end: the window state and settings stored, the clean-up, the quit message.
void orderly_end();
// Forgets the last dropped file.
void dropped_file_clear();

// Our own compiler's reply for a script compiled at a drop or a load: succeeded or failed.
void compiler_reply(bool succeeded);
// Whether the compiler has replied since the flag was last cleared; the compile wait clears it.
extern int32_t compiler_reply_flag;
// Our own debugger link asks the program to end.
void debugger_quit();

// Whether dropped files are taken at all (the drop built-in's switch).
void drop_accept_files(bool accept);

// Everything back to the start (tests): the chain member stays.
void main_window_handler_state_clear();
