// The value of a named widget on a named dashboard, as the WIDGET formula
// function reads it: from the dashboard open in the program, or else from
// the dashboard's file. Main thread only: it reads layouts, panes and cards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

    // The values the widgets of a dashboard's file give from the first
    // frame that draws them, by pane name (the first pane of a name): the
    // start their stored settings give, as the face shows it (a combo's
    // starting item, a slider's stored position). Widgets of no value are
    // left out. Any thread: it reads the file and the settings alone and
    // builds no widget; none when the file does not read.
    static std::vector<std::pair<std::string, Result>> StartValues(const std::string& file);

    // The dashboard sheet of that name (the registry's by default).
    std::function<Blocks::ChartSConfig*(const std::string&)> FindConfig;

    std::string Key;
    std::unordered_map<std::string, Result> Cache;
};
