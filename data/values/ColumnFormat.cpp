// ColumnFormat moves and its byte-stream form.
#include "data/values/ColumnFormat.h"

#include "data/values/ByteStream.h"

namespace {
// Leaves the source with empty fields, as a moved-from record is expected to be.
void TakeFields(ColumnFormat& to, ColumnFormat& from)
{
    to.Code = std::move(from.Code);
    to.Formula = std::move(from.Formula);
    to.Theme = std::move(from.Theme);
    to.Reference = std::move(from.Reference);
    to.DisplayName = std::move(from.DisplayName);
    from.Code.clear();
    from.Formula.clear();
    from.Theme.clear();
    from.Reference.clear();
    from.DisplayName.clear();
}
} // namespace

ColumnFormat::ColumnFormat(ColumnFormat&& other) noexcept { TakeFields(*this, other); }

ColumnFormat& ColumnFormat::operator=(ColumnFormat&& other) noexcept
{
    if (this != &other)
        TakeFields(*this, other);
    return *this;
}

ByteStream ColumnFormat::ToByteStream() const
{
    ByteStream stream;
    stream.AddString("Code", Code);
    stream.AddString("Formula", Formula);
    stream.AddInt32Vector("Theme", Theme);
    stream.AddString("Reference", Reference);
    stream.AddString("DisplayName", DisplayName);
    return stream;
}

ColumnFormat ColumnFormat::FromByteStream(const ByteStream& stream)
{
    ColumnFormat format;
    stream.GetString("Code", format.Code);
    stream.GetString("Formula", format.Formula);
    stream.GetInt32Vector("Theme", format.Theme);
    stream.GetString("Reference", format.Reference);
    stream.GetString("DisplayName", format.DisplayName);
    return format;
}

uint64_t ColumnFormat::StreamSize() const
{
    // Count and six positions (56), five type bytes and key lengths (45), the
    // key characters (36) and the theme's count word (8).
    return 145 + Code.size() + Formula.size() + Reference.size() + DisplayName.size() + 4 * Theme.size();
}
