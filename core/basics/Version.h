// The version both programs give, "3.5 (20250909)": major, minor and build
// number. The build number is read from here by the packaging too.
#pragma once

#include <string>

#define TARVO_BUILD_NUMBER 20250909

inline std::string TarvoVersionText()
{
    return std::to_string(TARVO_VERSION_MAJOR) + "." + std::to_string(TARVO_VERSION_MINOR) + " (" +
           std::to_string(TARVO_BUILD_NUMBER) + ")";
}
