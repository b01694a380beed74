// The sdl backend's sound: one SDL audio device pulling the mixer (os_audio_internal.h).
#pragma once

void sdl_audio_install();
