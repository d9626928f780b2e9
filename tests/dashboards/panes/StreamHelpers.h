// Small readers of byte streams shared by the dashboard tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dashboards/panes/WidgetData.h"
#include "data/values/ByteStream.h"

namespace dashtest {

// The record keys in stream order.
inline std::vector<std::string> Keys(const ByteStream& stream)
{
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < stream.GetRecordCount(); ++i)
        keys.push_back(stream.GetRecordKey(i));
    return keys;
}

// The binary form, as a file holds it.
inline std::string Bytes(const ByteStream& stream)
{
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    return bytes;
}

// The settings of a widget of the dashboard "Dash" labelled "Pick".
inline WidgetData WidgetSettings(const std::string& type, std::vector<std::vector<std::string>> grid = {},
                                 const std::string& column = "")
{
    WidgetData data;
    data.SheetName = "Dash";
    data.Type = type;
    data.Label = "Pick";
    data.Column = column;
    data.Grid = std::move(grid);
    return data;
}

} // namespace dashtest
