// The saved pane record and its byte-stream form.
#include "dashboards/panes/DPaneBase.h"

#include <type_traits>
#include <utility>

#include "data/records/ChartRecordIO.h"

// Sets the five fields given; the others keep the defaults of the class.
DPaneBase::DPaneBase(std::string name, std::string widthExp, std::string heightExp, std::string split,
                     int32_t parent)
    : Name(std::move(name)), WidthExp(std::move(widthExp)), HeightExp(std::move(heightExp)), Split(std::move(split)),
      Parent(parent)
{
}

// Written out, like the assignment below, because the content stream is copied through GetCopy.
// Both share CopyFields so that they cannot drift apart.
DPaneBase::DPaneBase(const DPaneBase& other) { CopyFields(other); }

DPaneBase& DPaneBase::operator=(const DPaneBase& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

// A field added to the record must be added here and in serialize; otherwise it is lost when a
// pane is copied or saved.
void DPaneBase::CopyFields(const DPaneBase& other)
{
    Name = other.Name;
    WidthExp = other.WidthExp;
    HeightExp = other.HeightExp;
    Split = other.Split;
    Mode = other.Mode;
    FloatX = other.FloatX;
    FloatY = other.FloatY;
    Type = other.Type;
    Sheet = other.Sheet;
    Color = other.Color;
    FontColor = other.FontColor;
    OutlineColor = other.OutlineColor;
    OutlineThickness = other.OutlineThickness;
    Pad = other.Pad;
    Html = other.Html;
    CrossLinking = other.CrossLinking;
    Parent = other.Parent;
    Text = other.Text;
    Equation = other.Equation;
    Text2 = other.Text2;
    Stream = other.Stream.GetCopy();
}

// One list of fields serves both writing and reading, so the two directions use the same keys. The
// key texts are part of the saved form: renaming one changes the format.
template <class IO> void DPaneBase::serialize(IO& io)
{
    io.make_pair("Name", Name);
    io.make_pair("WidthExp", WidthExp);
    io.make_pair("HeightExp", HeightExp);
    io.make_pair("Split", Split);
    io.make_pair("Mode", Mode);
    io.make_pair("FloatX", FloatX);
    io.make_pair("FloatY", FloatY);
    io.make_pair("Type", Type);
    io.make_pair("Sheet", Sheet);
    io.make_pair("Color", Color);
    io.make_pair("FontColor", FontColor);
    io.make_pair("OutlineColor", OutlineColor);
    io.make_pair("OutlineThickness", OutlineThickness);
    io.make_pair("Pad", Pad);
    io.make_pair("Html", Html);
    io.make_pair("CrossLinking", CrossLinking);
    io.make_pair("Parent", Parent);
    io.make_pair("Text", Text);
    io.make_pair("Equation", Equation);
    io.make_pair("Text2", Text2);
    // The content stream, last, is written and read by the two entry points.
    if constexpr (std::is_same_v<IO, StreamOut>)
        io.Stream.AddStream("Stream", Stream);
}

ByteStream DPaneBase::ToByteStream() const { return RecordToStream(*this); }

// Reads the named fields first and then the content stream, which serialize adds only when
// writing. If the input has no "Stream" entry, the pane keeps the content it already had.
void DPaneBase::FromByteStream(const ByteStream& stream)
{
    RecordFromStream(*this, stream);
    // An owning stream of its own, never a view into the file's bytes.
    ByteStream content;
    if (stream.GetStream("Stream", content))
        Stream = std::move(content);
}
