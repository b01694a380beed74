// The orderly end of the program: the window state and settings stored, the files that are written
// at the end written, full screen left and the screen page dropped.
//
// Every path that ends a run takes these steps exactly once each: the quit box, the external quit
// message, the program-end built-in and the end of the run cycle call them before the quit message;
// a fatal box's Cancel runs abort_hook; whatever is left (a quit message from the desktop or the clock
// limit, an exit signal's close) runs from the exit path's clean-up, which start-up registers.
//
// Main thread only.
#pragma once

// Once per run: while AbnormalTerminateFlg is set, WinStat (1 in full screen), NANIDO, GameSpeed,
// TOPMOST, FullScFreq, FullScBits and, in a window, WinPosX and WinPosY; then AbnormalTerminateFlg
// 0, the MCI extensions put back, and with DELETEREGISTORYATEXIST the program's keys deleted.
void exit_store_settings();
// Once per run: persist_all_once; the "KATAZUKE" titles of a development run; full screen left, the
// screen page dropped, the full-screen flag kept for anything that asks after.
void shutdown_cleanup();
// Once per run: the read marks, the system data and the glyph caches written, the audio reset.
void persist_all_once();
// A fatal box's Cancel: AbnormalTerminateFlg 0, the MCI extensions put back, the clean-up and the
// quit message; the box then ends the program with -1. Nothing until start-up arms it, once the
// window and its callbacks are set up: a box before that ends the program as it stands.
void abort_hook();
void abort_hook_arm();
// The last clean-up step of the exit path: the screen saver allowed again.
void atexit_restore();

// Registers the steps with the exit path, so an end that did not take them runs them. Start-up
// calls it once the steps have something to work on.
void orderly_exit_register();
// The run's own end: both steps, the quit message, then the exit path with code 0.
[[noreturn]] void orderly_exit();

// Forgets that the steps ran. Test hook.
void shutdown_reset();
