// The dashboard settings record and its byte-stream form.
#include "dashboards/panes/DashboardData.h"
#include "core/basics/Report.h"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "data/records/ChartRecordIO.h"
#include "data/values/ByteStream.h"

// Writes and reads a dashboard's settings through one shared field list, with the pane records
// handled around it. Writing puts the panes first and then the settings; reading rebuilds the
// panes, checks their parent links and then takes the settings whatever the check gave. The
// view-state fields take part only while IncludeViewState is set, so the flag must be set before
// either call.
template <class IO> void DashboardData::SerializeSettings(IO& io)
{
    io.make_pair("BkgdColor", BkgdColor);
    io.make_pair("BkgdMode", BkgdMode);
    io.make_pair("HasBorder", HasBorder);
    io.make_pair("BorderColor", BorderColor);
    io.make_pair("BorderSize", BorderSize);
    io.make_pair("BrowserFitW", BrowserFitW);
    io.make_pair("BrowserFitH", BrowserFitH);
    io.make_pair("PaneStretch", PaneStretch);
    io.make_pair("ShowDTF", ShowDTF);
    io.make_pair("DTFColumn", DTFColumn);
    // The one list of lists here is read by FromByteStream.
    if constexpr (std::is_same_v<IO, StreamOut>)
        io.Stream.AddStringVector2D("LinkMap", LinkMap);
    io.make_pair("AutoUpdate", AutoUpdate);
    if (IncludeViewState) {
        io.make_pair("Origin", Origin);
        io.make_pair("OriginScale", OriginScale);
        io.make_pair("PaneDim", PaneDim);
        io.make_pair("ZoomPanMode", ZoomPanMode);
    }
}

ByteStream DashboardData::ToByteStream() const
{
    StreamOut out;
    out.make_pair("Panes", Panes);
    const_cast<DashboardData&>(*this).SerializeSettings(out);
    // Stream is a member of a local, which a plain return would copy.
    return std::move(out.Stream);
}

bool DashboardData::PanesFormTree(const std::vector<DPaneBase>& panes)
{
    for (size_t i = 0; i < panes.size(); ++i) {
        int32_t parent = panes[i].Parent;
        // A parent before its child rules out cycles and leads each chain to index 0. Parents -1,
        // 0, 0, 1 pass; -1, 2, 0 fail at index 1.
        bool fits = i == 0 ? parent == -1 : parent >= 0 && static_cast<size_t>(parent) < i;
        if (!fits)
            return false;
    }
    return true;
}

bool DashboardData::FromByteStream(const ByteStream& stream)
{
    // Pane i is read over the record already at i, so keys a pane stream
    // lacks keep what that record held.
    std::vector<ByteStream> paneStreams;
    // A stream without the pane list counts as zero panes, which passes the tree test.
    if (!stream.GetStreamVector("Panes", paneStreams))
        paneStreams.clear();
    Panes.resize(paneStreams.size());
    for (size_t i = 0; i < paneStreams.size(); ++i)
        Panes[i].FromByteStream(paneStreams[i]);
    bool tree = PanesFormTree(Panes);
    if (!tree) {
        Report::Warning("Dashboard panes do not form a tree; none are read");
        Panes.clear();
    }
    StreamIn in(stream);
    SerializeSettings(in);
    stream.GetStringVector2D("LinkMap", LinkMap);
    return tree;
}
