// The control groups the process is in: the folders their limits are read
// from, the processor count's and the free memory's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text of a small file (a /proc or /sys entry); empty when it cannot be read.
std::string ControlGroupText(const std::string& path);
// Calls visit with the folder of every control group the process is in and
// of every group above it, up to the hierarchy's root: the v2 hierarchy's
// (v2 true) and the v1 hierarchy that holds v1Controller ("cpu", "memory").
void VisitControlGroups(const char* v1Controller, const std::function<void(const std::string& folder, bool v2)>& visit);

// The text without the spaces, tabs and line ends around it.
std::string_view ControlGroupTrimmed(std::string_view text);
// A whole non-negative decimal number, spaces around it allowed; false for
// anything else.
bool ControlGroupNumber(std::string_view text, uint64_t& value);
