// The settings of one dashboard widget, kept as the pane's content stream.
#pragma once

#include <string>
#include <vector>

#include "data/values/ByteStream.h"

struct WidgetData {
    // The dashboard sheet that owns the widget (its assets are the widget's images).
    std::string SheetName;
    // Chooses the widget kind.
    std::string Type;
    std::string Label;
    // A cell reference the widget is bound to (such as Orders!C:C); empty for none.
    std::string Column;
    // A fraction of the card's width.
    float Padding = 0.23f;
    // Kind-specific rows of texts.
    std::vector<std::vector<std::string>> Grid;

    ByteStream ToByteStream() const;
    // Keys that are missing or hold another record type leave their fields.
    void FromByteStream(const ByteStream& stream);
};
