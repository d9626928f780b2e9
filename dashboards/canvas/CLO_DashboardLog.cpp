// Developer dumps of a dashboard's pane tree as fixed-width tables.
#include "dashboards/canvas/CLO_Dashboard.h"

#include <cstdio>
#include <string>

#include "core/system/LogManager.h"

namespace {

const char* const kBanner = "----------------------------- Log Layout -----------------------------";

std::string Fixed6(double value)
{
    // The longest finite double printed with "%f" has 309 digits before the point and needs under
    // 320 characters, so it fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string ChildrenText(const DPaneNode& pane)
{
    std::string text = "[";
    for (size_t i = 0; i < pane.Children.size(); ++i) {
        if (i > 0)
            text += ",";
        text += std::to_string(pane.Children[i]);
    }
    return text + "]";
}

} // namespace

// Appends one cell. The width includes a leading blank that separates the columns: "Name" at width
// 10 becomes a blank, the four letters and five blanks.
void CLO_Dashboard::LogRow(std::string text, int32_t width)
{
    // A width of 0 would make the unsigned room below wrap round to a huge number.
    if (width < 1)
        width = 1;
    const size_t room = static_cast<size_t>(width) - 1;
    // Longer text is cut, which keeps the columns aligned and keeps room - text.size() from going
    // below zero.
    if (text.size() > room)
        text.resize(room);
    LayoutLog += ' ';
    LayoutLog += text;
    LayoutLog.append(room - text.size(), ' ');
}

void CLO_Dashboard::LogLayout() { PrintLog(false); }

void CLO_Dashboard::LogLayoutText() { PrintLog(true); }

// Both dumps share the first four columns. The widths in the header and in the rows must match
// pair by pair, or the table shifts.
void CLO_Dashboard::PrintLog(bool texts)
{
    LayoutLog.clear();
    if (!DebugTracesOn())
        return;
    LogHead("", 5);
    LogHead("Name", 30);
    LogHead("Parent", 10);
    LogHead("Children", 25);
    if (texts) {
        LogHead("Text", 40);
        LogHead("Equation", 40);
        LogHead("Text2", 40);
    }
    else {
        LogHead("WidthExp", 15);
        LogHead("HeightExp", 15);
        LogHead("Split", 10);
        for (const char* head : {"X", "Y", "W", "H", "Perc"})
            LogHead(head, 10);
    }
    LayoutLog += "\n";
    for (size_t i = 0; i < PaneNodes.size(); ++i) {
        const DPaneNode& pane = PaneNodes[i];
        LogRow("[" + std::to_string(i) + "]", 5);
        LogRow(pane.Name, 30);
        LogRow(std::to_string(pane.Parent), 10);
        LogRow(ChildrenText(pane), 25);
        if (texts) {
            LogRow(pane.Text, 40);
            LogRow(pane.Equation, 40);
            LogRow(pane.Text2, 40);
        }
        else {
            LogRow(pane.WidthExp, 15);
            LogRow(pane.HeightExp, 15);
            LogRow(pane.Split, 10);
            // Six decimals are cut to nine characters here: 1600.000000 shows as 1600.0000.
            for (double value : {pane.X, pane.Y, pane.W, pane.H, pane.Perc})
                LogRow(Fixed6(value), 10);
        }
        LayoutLog += "\n";
    }
    LayoutLog += "\n";
    // The parentheses make the first addition a std::string one; a plain pointer plus a literal
    // would not compile.
    DebugTraceLines(kBanner + ("\n" + LayoutLog));
    LayoutLog.clear();
}
