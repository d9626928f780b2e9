// A registered custom mouse cursor made from an image file.
#pragma once

#include <cstdint>
#include <string>

struct GLFWcursor;

namespace UILib {

struct UICursor {
    int32_t code = 12;              // custom cursors always have code 12
    std::string name;
    GLFWcursor* cursor = nullptr;   // owned by the entry
};

} // namespace UILib
