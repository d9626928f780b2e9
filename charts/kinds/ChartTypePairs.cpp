// The chart types' own layout and drawer classes, and the table of the classes
// each chart type maps to: the one place that knows every chart family.
#include "charts/base/ChartSeams.h"

#include <memory>
#include <span>
#include <string>

#include "charts/bar/CDR_Bar.h"
#include "charts/bar/CLO_Bar.h"
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"
#include "charts/line/CDR_LinePlot.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CDR_Pie.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/scatter/CLO_ScatterPlot3D.h"
#include "charts/venn/CDR_Venn.h"
#include "charts/venn/CLO_Venn.h"
#include "charts/views/CDR_Canvas.h"
#include "charts/views/CLO_Canvas.h"
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/wordcloud/CLO_WordCloud.h"

// Creates the layout and drawer objects of a chart from class names, and lists which names belong
// to which chart type. The names in the table are the strings that MakeLayout and MakeDrawer
// compare letter for letter, so a renamed class has to change in both places. The layout is made
// first, because MakeDrawer receives it and checks that its real type fits the drawer asked for.
// Neither function reports a name it does not know; both fall back to their base class.
std::unique_ptr<CLO_Base> ChartTypePairs::MakeLayout(const std::string& layoutClass, Blocks::ChartSConfig* config,
                                                     int paneSlot)
{
    if (layoutClass == "CLO_Bar")
        return std::make_unique<CLO_Bar>(config, paneSlot);
    if (layoutClass == "CLO_Canvas")
        return std::make_unique<CLO_Canvas>(config, paneSlot);
    if (layoutClass == "CLO_LinePlot")
        return std::make_unique<CLO_LinePlot>(config, paneSlot);
    if (layoutClass == "CLO_Pie")
        return std::make_unique<CLO_Pie>(config, paneSlot);
    if (layoutClass == "CLO_BubblePlot")
        return std::make_unique<CLO_BubblePlot>(config, paneSlot);
    if (layoutClass == "CLO_Geo2D")
        return std::make_unique<CLO_Geo2D>(config, paneSlot);
    if (layoutClass == "CLO_ScatterPlot")
        return std::make_unique<CLO_ScatterPlot>(config, paneSlot);
    if (layoutClass == "CLO_ScatterPlot3D")
        return std::make_unique<CLO_ScatterPlot3D>(config, paneSlot);
    if (layoutClass == "CLO_Venn")
        return std::make_unique<CLO_Venn>(config, paneSlot);
    if (layoutClass == "CLO_WordCloud")
        return std::make_unique<CLO_WordCloud>(config, paneSlot);
    // Reached by an empty or unknown name and by one without a branch above, such as
    // CLO_Dashboard, so the caller gets an object and never null.
    return std::make_unique<CLO_Base>(config, paneSlot);
}

// A special drawer is made only over its own kind of layout, tested by a dynamic_cast of what
// GetSelf returns; a class derived from that layout passes as well. The layout is a raw pointer
// whose ownership is not taken over here. The four floats are forwarded as references, so a
// constructor that takes references binds to the caller's variables and not to copies.
std::unique_ptr<CDR_Base> ChartTypePairs::MakeDrawer(const std::string& drawerClass, Blocks::ChartSConfig* config,
                                                        CLO_Base* layout, int paneSlot, float& x, float& y,
                                                        float& width, float& height)
{
    // A bar drawer needs a bar layout to read.
    if (drawerClass == "CDR_Bar" && layout && dynamic_cast<CLO_Bar*>(layout->GetSelf()))
        return std::make_unique<CDR_Bar>(config, layout, paneSlot, x, y, width, height);
    // The null test has to stand before the cast, because GetSelf is called through the pointer.
    if (drawerClass == "CDR_Canvas" && layout && dynamic_cast<CLO_Canvas*>(layout->GetSelf()))
        return std::make_unique<CDR_Canvas>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_LinePlot" && layout && dynamic_cast<CLO_LinePlot*>(layout->GetSelf()))
        return std::make_unique<CDR_LinePlot>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_Pie" && layout && dynamic_cast<CLO_Pie*>(layout->GetSelf()))
        return std::make_unique<CDR_Pie>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_BubblePlot" && layout && dynamic_cast<CLO_BubblePlot*>(layout->GetSelf()))
        return std::make_unique<CDR_BubblePlot>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_ScatterPlot" && layout && dynamic_cast<CLO_ScatterPlot*>(layout->GetSelf()))
        return std::make_unique<CDR_ScatterPlot>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_ScatterPlot3D" && layout && dynamic_cast<CLO_ScatterPlot3D*>(layout->GetSelf()))
        return std::make_unique<CDR_ScatterPlot3D>(config, layout, paneSlot, x, y, width, height);
    // When GetSelf yields a CLO_Bar, a request for CDR_Geo2D fails this cast, matches no later
    // name and ends as a plain CDR_Base.
    if (drawerClass == "CDR_Geo2D" && layout && dynamic_cast<CLO_Geo2D*>(layout->GetSelf()))
        return std::make_unique<CDR_Geo2D>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_Venn" && layout && dynamic_cast<CLO_Venn*>(layout->GetSelf()))
        return std::make_unique<CDR_Venn>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_WordCloud" && layout && dynamic_cast<CLO_WordCloud*>(layout->GetSelf()))
        return std::make_unique<CDR_WordCloud>(config, layout, paneSlot, x, y, width, height);
    // Also the result for a null layout or one of the wrong type. The layout is passed on as it
    // came, null included.
    return std::make_unique<CDR_Base>(config, layout, paneSlot, x, y, width, height);
}

namespace {
// Of the pane-view charts only the canvas is made through these rows.
constexpr ChartClassRow kChartClassRows[] = {
    {"Chart", "Bar", "CLO_Bar", "CDR_Bar", 0},
    {"Chart", "Pie", "CLO_Pie", "CDR_Pie", 0},
    {"Canvas", "Venn", "CLO_Venn", "CDR_Venn", 0},
    {"Canvas", "Geo2D", "CLO_Geo2D", "CDR_Geo2D", 1},
    {"Canvas", "Canvas2D", "CLO_Canvas", "CDR_Canvas", 0},
    {"Canvas", "LinePlot", "CLO_LinePlot", "CDR_LinePlot", 0},
    {"Canvas", "Dashboard", "CLO_Dashboard", "CDR_Dashboard", 0},
    {"Canvas", "WordCloud", "CLO_WordCloud", "CDR_WordCloud", 0},
    {"Canvas", "BubblePlot", "CLO_BubblePlot", "CDR_BubblePlot", 0},
    {"Canvas", "ScatterPlot", "CLO_ScatterPlot", "CDR_ScatterPlot", 0},
    {"Canvas", "ScatterPlot3D", "CLO_ScatterPlot3D", "CDR_ScatterPlot3D", 0},
};
} // namespace

// The span refers to an array that lives as long as the program, so callers may hold on to it. A
// new chart type needs a row there and a branch in each of the two functions above; with the row
// alone, its names lead to base objects.
std::span<const ChartClassRow> ChartClassRows() { return kChartClassRows; }
