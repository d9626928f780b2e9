// How a data-frame pane sizes its table: the data sheet's stored sizes
// (its columns' widths, its rows' and its header's heights) are for the
// sheet's own twelve-point text, and a pane draws them at its zoom, so the
// window's preview and the published page lay a table out alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FrameLook {

// A column without a stored width.
inline constexpr double kColumnWidth = 150.0;

// The pane's zoom as its options store it: one where it is no number or not
// above zero, and at most a hundred.
float Zoom(float stored);
// The pixel height of the pane's cell text at a zoom (its twelve points).
float CellFontSize(float zoom);
// The pixel height of a text of the given points at a zoom (the title's).
float FontSize(float points, float zoom);
// What the stored sizes are multiplied by at a zoom: the cell text's height
// over the seventeen pixels they were made for.
float Scale(float zoom);

// A row's height; a sheet with a column of images keeps room for them.
double RowHeight(double stored, bool imageColumn, float scale);
double HeaderHeight(float stored, float scale);
// Each of columns' widths: its stored one, or kColumnWidth for a column past
// the stored ones.
std::vector<double> ColumnWidths(const std::vector<double>& stored, size_t columns, float scale);
// The row numbers' column: as wide as the last row's number takes; without
// row numbers, half the border's thickness.
double RowLabelWidth(int64_t rows, bool shown, float borderThickness, float scale);
// The title's band over the table: its text's height and five pixels above
// and below it.
float TitleHeight(float fontSize);

} // namespace FrameLook
