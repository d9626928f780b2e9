// The value of a named widget on a named dashboard, as the WIDGET formula
// function reads it: from the dashboard open in the program, or else from
// the dashboard's file. Main thread only: it reads layouts, panes and cards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class CLO_Dashboard;

namespace Blocks {
class ChartSConfig;
}

class WidgetValueHelper {
public:
    struct Result {
        int64_t Whole = 0;
        double Real = 0.0;
        std::string Text;
        int32_t Type = 0;
    };

    // True with the value and its type code (20 whole, 21 real, 22 text)
    // when the widget exists and has a value. A found answer is kept: later
    // requests for the same pair give it again.
    bool GetWidgetValue(const std::string& dashboard, const std::string& widget, long& whole, double& real,
                        std::string& text, int& type);
    // The first pane of that name in pane order, when it is a widget with a value.
    static bool ReadLayout(CLO_Dashboard& layout, const std::string& widget, Result& out);

    // The dashboard sheet of that name (the registry's by default).
    std::function<Blocks::ChartSConfig*(const std::string&)> FindConfig;

    std::string Key;
    std::unordered_map<std::string, Result> Cache;
};
