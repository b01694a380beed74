// UTF-8 literals as std::string, for comparing with what the platform layer writes outward.
#pragma once
#include <string>

inline std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
