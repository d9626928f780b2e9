// The text a printf format gives, for a report written in that style.
#pragma once

#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string PrintfText(const char* format, ...);
