// The run-wide id counter of pages and sprites.
#include "graphics/page/object_id.h"

namespace {

uint32_t last_id = 0;

}  // namespace

uint32_t graphics_next_id() {
    ++last_id;
    if (last_id == 0) ++last_id;
    return last_id;
}

void graphics_ids_reset() { last_id = 0; }
