// The extra display options of spreadsheet, data-frame and map panes, kept as
// the pane's content stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/CoreChartTypes.h"
#include "data/values/ByteStream.h"

struct DAdvanceOptions_SS {
    // 0 none, 1 fit to the pane, 2 stretch to the pane.
    uint8_t Fit = 1;
    float Zoom = 1.0f;
    bool ShowLines = true;
    LineOptions OuterLines{0x9D9D9D, 1.0f, 1.0f};
    LineOptions InnerLines{0xD9D9D9, 1.0f, 1.0f};

    ByteStream ToByteStream() const;
    // Missing records leave their fields.
    void FromByteStream(const ByteStream& stream);
    template <class IO> void serialize(IO& io);
};

struct DAdvanceOptions_DF {
    float Zoom = 1.0f;
    bool ShowTitle = true;
    std::string Title;
    FontOptions TitleFont{0, 16.0f, 0x000000, true, false, false, 1.0f};
    // Fraction of the free width: 0 left, 0.5 centre, 1 right.
    float TitleAlignX = 0.0f;
    bool ShowRowLabel = true;
    bool AllowCSVDownload = false;
    // The pane's script events; the two lists are written only while they are on.
    bool Events = false;
    // Parallel lists: event i reacts to column EventCol[i] with action EventAct[i].
    std::vector<int32_t> EventCol;
    std::vector<std::string> EventAct;

    ByteStream ToByteStream() const;
    // Missing records leave their fields; the event lists end equally long.
    void FromByteStream(const ByteStream& stream);
    template <class IO> void serialize(IO& io);
};

struct DAdvanceOptions_Geo2D {
    // Script events on a click, a double click and a selection of map coordinates.
    bool EventCC = false;
    bool EventCD = false;
    bool EventCS = false;
    // Data-frame drill-in events, one per entry of the three parallel lists.
    bool EventDF = false;
    std::vector<std::string> EventSrc;
    std::vector<int32_t> EventCol;
    std::vector<std::string> EventAct;

    // Only what is set: an all-default record is an empty stream.
    ByteStream ToByteStream() const;
    // A missing flag is false; the lists end equally long.
    void FromByteStream(const ByteStream& stream);
    template <class IO> void serialize(IO& io);
};

// Whether two streams have the same binary form.
bool SameStreamBytes(const ByteStream& a, const ByteStream& b);
