// Feeds arbitrary packets to the debugger link's frame decoder: a packet is one whole frame or
// nothing, and a decoded frame encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::optional<os_link_frame> f = os_link_decode({data, size});
    if (!f) return 0;
    if (f->bytes.size() > os_link_copydata_max) __builtin_trap();
    std::vector<uint8_t> again = os_link_encode(*f);
    if (again != std::vector<uint8_t>(data, data + size)) __builtin_trap();
    return 0;
}
