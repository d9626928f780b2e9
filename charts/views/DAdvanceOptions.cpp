// The advanced pane options and their byte-stream forms.
#include "charts/views/DAdvanceOptions.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "data/records/ChartRecordIO.h"

namespace {

// The direction is known at compile time, so one serialize body serves both ways. Any type other
// than StreamIn counts as writing.
template <class IO> constexpr bool kReads = std::is_same_v<IO, StreamIn>;

// A flag written only when set: read back, a missing one is false.
template <class IO> void Flag(IO& io, const char* key, bool& value)
{
    if constexpr (kReads<IO>) {
        // A missing record leaves its field alone, so without this reset a flag that was set
        // before would survive reading a stream that omits it.
        value = false;
        io.make_pair(key, value);
    }
    else if (value)
        io.make_pair(key, value);
}

// Parallel lists end as long as the shortest of them.
template <class... Lists> void CutToShortest(Lists&... lists)
{
    // With lengths 3, 2 and 3, all lists end at 2, so one index is valid in each of them. The
    // surplus entries are dropped.
    const size_t shortest = std::min({lists.size()...});
    (lists.resize(shortest), ...);
}

} // namespace

// "Fit", the one byte-sized record, comes first and is written and read by
// the entry points.
template <class IO> void DAdvanceOptions_SS::serialize(IO& io)
{
    io.make_pair("Zoom", Zoom);
    io.make_pair("ShowLines", ShowLines);
    io.make_pair("OuterLines", OuterLines);
    io.make_pair("InnerLines", InnerLines);
}

template <class IO> void DAdvanceOptions_DF::serialize(IO& io)
{
    io.make_pair("Zoom", Zoom);
    io.make_pair("ShowTitle", ShowTitle);
    io.make_pair("Title", Title);
    io.make_pair("TitleFont", TitleFont);
    io.make_pair("TitleAlignX", TitleAlignX);
    io.make_pair("ShowRowLabel", ShowRowLabel);
    io.make_pair("AllowCSVDownload", AllowCSVDownload);
    io.make_pair("Events", Events);
    // Read whatever the switch says.
    if (kReads<IO> || Events) {
        io.make_pair("EventCol", EventCol);
        io.make_pair("EventAct", EventAct);
    }
    // The cut must follow the reading of both lists. When writing, the lists go out with the
    // lengths they have.
    if constexpr (kReads<IO>)
        CutToShortest(EventCol, EventAct);
}

template <class IO> void DAdvanceOptions_Geo2D::serialize(IO& io)
{
    Flag(io, "EventCC", EventCC);
    Flag(io, "EventCD", EventCD);
    Flag(io, "EventCS", EventCS);
    Flag(io, "EventDF", EventDF);
    // The three lists are written only while EventDF is on, but reading asks for them regardless
    // of the flag.
    if (kReads<IO> || EventDF) {
        io.make_pair("EventSrc", EventSrc);
        io.make_pair("EventCol", EventCol);
        io.make_pair("EventAct", EventAct);
    }
    if constexpr (kReads<IO>)
        CutToShortest(EventSrc, EventCol, EventAct);
}

ByteStream DAdvanceOptions_SS::ToByteStream() const
{
    StreamOut out;
    out.Stream.AddUInt8("Fit", Fit);
    // The shared serialize is not const because it also reads into the fields, so the const writer
    // has to cast. Writing assigns none of them here.
    const_cast<DAdvanceOptions_SS&>(*this).serialize(out);
    return std::move(out.Stream);
}

void DAdvanceOptions_SS::FromByteStream(const ByteStream& stream)
{
    // Fit is not part of serialize, so it needs its own read here to match the separate write in
    // ToByteStream.
    stream.GetUInt8("Fit", Fit);
    RecordFromStream(*this, stream);
}

ByteStream DAdvanceOptions_DF::ToByteStream() const { return RecordToStream(*this); }
void DAdvanceOptions_DF::FromByteStream(const ByteStream& stream) { RecordFromStream(*this, stream); }
ByteStream DAdvanceOptions_Geo2D::ToByteStream() const { return RecordToStream(*this); }
void DAdvanceOptions_Geo2D::FromByteStream(const ByteStream& stream) { RecordFromStream(*this, stream); }

bool SameStreamBytes(const ByteStream& a, const ByteStream& b)
{
    // Different lengths settle the answer before any buffer is allocated or filled.
    if (a.GetStreamSize() != b.GetStreamSize())
        return false;
    std::vector<unsigned char> x(a.GetStreamSize()), y(b.GetStreamSize());
    a.GetStream(x.data());
    b.GetStream(y.data());
    return x == y;
}
