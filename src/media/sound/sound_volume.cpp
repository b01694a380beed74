// The volume scale of the sound subsystem as mixer attenuation.
#include <cmath>

#include "media/sound/sound_stream.h"

int32_t volume_to_db(int32_t v, int32_t max) {
    if (max <= 0) return 0;
    if (v <= 0) return -10000;
    double db = std::trunc(2000.0 * std::log10(static_cast<double>(v) / max));
    if (db <= -10000) return -10000;
    if (db >= 0) return 0;
    return static_cast<int32_t>(db);
}
