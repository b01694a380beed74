/*
 * Points hooks of the main loop, the system built-ins and the text escapes at the audio functions,
 * then registers the audio built-in table.
 */
#include "media/sound/sound_install.h"

#include "core/builtins/system_builtins.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/main_loop.h"
#include "graphics/text/control_escape.h"
#include "media/sound/audio_builtins.h"
#include "media/sound/audio_slots.h"

void sound_install() {
    main_loop_hooks.audio_reset = audio_reset;
    system_builtin_hooks.audio_keep_once = audio_keep_once;
    text_escape_hooks.voice_slot_play = voice_slot_play;
    builtin_register_table(audio_builtins());
}
