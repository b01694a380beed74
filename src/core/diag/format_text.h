// printf-style formatting into a std::string, whole (no length limit; callers cut where they must).
#pragma once
#include <cstdarg>
#include <string>

std::string format_text_v(const char* format, va_list args);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
