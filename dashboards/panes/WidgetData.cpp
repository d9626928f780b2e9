// The widget settings' byte-stream form.
#include "dashboards/panes/WidgetData.h"

// Writes the settings to a stream under named keys and reads them back under the same names, so a
// key renamed on one side alone leaves its field unrestored.
ByteStream WidgetData::ToByteStream() const
{
    ByteStream stream;
    stream.AddString("SheetName", SheetName);
    stream.AddString("Type", Type);
    stream.AddString("Label", Label);
    stream.AddString("Column", Column);
    stream.AddFloat("Padding", Padding);
    stream.AddStringVector2D("Grid", Grid);
    return stream;
}

void WidgetData::FromByteStream(const ByteStream& stream)
{
    stream.GetString("SheetName", SheetName);
    stream.GetString("Type", Type);
    stream.GetString("Label", Label);
    stream.GetString("Column", Column);
    stream.GetFloat("Padding", Padding);
    // Read into a local first, so that Grid is replaced only when the read succeeds.
    std::vector<std::vector<std::string>> grid;
    if (stream.GetStringVector2D("Grid", grid))
        Grid = std::move(grid);
}
