#include "core/diag/script_provider.h"

namespace {

int32_t no_depth() { return -1; }
script_frame no_frame(int32_t) { return {false, {}, 0, false, false}; }
std::string no_values(int) { return {}; }
void nothing() {}

}  // namespace

constexpr script_provider_table script_provider_fallbacks = {
    .depth = no_depth,
    .frame = no_frame,
    .values_text = no_values,
    .watch_list_update = nothing,
    .skip_off = nothing,
};

script_provider_table script_provider = script_provider_fallbacks;

void script_provider_reset() { script_provider = script_provider_fallbacks; }
