// The table's sizes of a data-frame pane at its zoom.
#include "data/looks/FrameLook.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace FrameLook {

namespace {

constexpr float kCellPoints = 12.0f;
constexpr float kPixelsPerPoint = 1.333333f;
constexpr float kStoredFor = 17.0f;
constexpr float kMostZoom = 100.0f;
constexpr float kImageRow = 60.0f;

} // namespace

float Zoom(float stored)
{
    // An infinite zoom becomes 1 and not the cap, while 250 becomes 100.
    if (!std::isfinite(stored) || !(stored > 0.0f))
        return 1.0f;
    return std::min(stored, kMostZoom);
}

float FontSize(float points, float zoom) { return points * zoom * kPixelsPerPoint; }

float CellFontSize(float zoom) { return FontSize(kCellPoints, zoom); }

// At zoom 1 the text is 16 pixels high, so the scale is about 0.94 and a stored width of 150 draws
// about 141 wide.
float Scale(float zoom) { return CellFontSize(zoom) / kStoredFor; }

double RowHeight(double stored, bool imageColumn, float scale)
{
    const double row = stored * scale;
    return imageColumn ? std::max(double(kImageRow * scale), row) : row;
}

double HeaderHeight(float stored, float scale) { return double(stored * scale); }

std::vector<double> ColumnWidths(const std::vector<double>& stored, size_t columns, float scale)
{
    std::vector<double> widths(columns, kColumnWidth);
    // Stored widths past the column count are ignored. The default width is filled in before the
    // scaling below, so it is scaled too.
    std::copy_n(stored.begin(), std::min(columns, stored.size()), widths.begin());
    for (double& width : widths)
        width *= scale;
    return widths;
}

double RowLabelWidth(int64_t rows, bool shown, float borderThickness, float scale)
{
    if (!shown)
        return 0.5 * double(borderThickness);
    // Up to four digits take 35 before scaling, and each further digit adds 7: 123456 rows give
    // 49.
    const int digits = int(std::to_string(rows).size());
    return double(float(std::max(0, digits - 4) * 7 + 35) * scale);
}

float TitleHeight(float fontSize) { return fontSize + 10.0f; }

} // namespace FrameLook
