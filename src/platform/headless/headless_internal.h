// Shared by the files of the headless backend: the virtual clock with its lockstep of workers
// (headless_clock.cpp) and the sound device that records the mix (headless_audio.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os_backend.h"

// The clock's reading.
uint32_t headless_clock_now();
// Moves the clock on by ms: the workers due on the way wake in time order, the clock stepping to each
// wake time (the mix rendered up to it first) and waiting until the woken worker sleeps again or
// ends; then the mix is rendered up to the end. A worker's call waits as its os_worker_sleep_ms.
void headless_clock_advance(uint32_t ms);
// Sets the reading without time passing: nothing is rendered and no worker wakes.
void headless_clock_set(uint32_t ms);
// Back to the start: the reading at headless_start_ms and no time passed; sleeping workers keep the
// time left to their wake.
void headless_clock_reset();
extern const os_worker_backend headless_workers;

// The sound device. render_to renders the mix up to elapsed ms of passed time (the clock calls it,
// never backwards); reset forgets the device, its buffers and the recording (time 0).
void headless_audio_install();
void headless_audio_render_to(uint64_t elapsed_ms);
void headless_audio_reset();
// Whether the frames are kept (the reset turns it on); the program's run keeps them only for a WAV
// file. Set before the clock first moves.
void headless_audio_keep_recording(bool on);
// At exit: the recording to BRIVEL_HEADLESS_AUDIO's file.
void headless_audio_exiting();

// The dialog host (headless_dialogs.cpp): a modal dialog's loop and the file dialogs.
void headless_dialog_loop(os_dialog& dialog);
std::optional<std::string> headless_file_dialog(const os_file_dialog_request& request, bool* failed);
