// The UI context's one context menu: a name, its entries and an optional click callback.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace UILib {

struct UIContextMenu {
    std::string name;
    std::vector<std::string> items;
    std::function<void(std::string)> callback; // may be empty
};

} // namespace UILib
