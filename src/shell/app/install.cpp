#include "shell/app/install.h"

#include "core/core_install.h"
#include "graphics/graphics_install.h"
#include "graphics/text/text_install.h"
#include "mahjong/mahjong_install.h"
#include "media/movie/movie_install.h"
#include "shell/input/input_install.h"

// In subsystem order, which is also the order in which start-up brings them up: a later install may
// overwrite what an earlier one put in a table, never the other way round.
void subsystems_install() {
    core_install();
    graphics_install();
    text_install();
    // The rest of the text engine (glyph caches, message engine, text built-ins), sound and movies
    // install here, in that order, as each is built.
    movie_install();
    input_install();
    // The shell's own window handler and requests, save data, dialogs and the development aids
    // install here, in that order, as each is built.
    mahjong_install();
}
