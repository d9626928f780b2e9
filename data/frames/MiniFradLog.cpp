// MiniFrad debug text: a summary of the layout and a dump of the first rows.
#include "data/frames/MiniFrad.h"

#include <cstring>

namespace {

std::string SummaryLine(const MiniFrad& t)
{
    return "Name: " + t.Name + ", NbCols: " + std::to_string(t.NbCols) + ", NbRows: " + std::to_string(t.NbRows) +
           ", cTileSize: " + std::to_string(t.cTileSize) + ", cMintSize: " + std::to_string(t.cMintSize) + "\n";
}

std::string ListLine(const char* label, const std::vector<int32_t>& values)
{
    std::string line = label;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += std::to_string(values[i]);
    }
    return line + " }\n";
}

} // namespace

std::string Divider(unsigned count, char ch) { return std::string(count, ch); }

std::string HeaderDivider(const std::string& title, unsigned width, char ch)
{
    const size_t n = title.size();
    // The guard keeps width - n - 2 above 2, so the unsigned subtraction cannot wrap and both
    // sides get at least one character. With width 80, a title of 11 characters leaves 67, split
    // into 33 on the left and 34 on the right. From 76 characters on, the title gets one character
    // per side and may exceed the width.
    if (n + 4 < width) {
        const size_t fill = (width - n - 2) / 2;
        const size_t right = fill + ((width - n - 2) % 2);
        return std::string(fill, ch) + " " + title + " " + std::string(right, ch);
    }
    return std::string(1, ch) + " " + title + " " + std::string(1, ch);
}

std::string MiniFrad::LogInfo() const
{
    // Each label opens the brace that ListLine closes.
    return SummaryLine(*this) + ListLine("  ColTypes: { ", ColTypes) + ListLine("  ColOffsets: { ", ColOffsets) +
           ListLine("  ColSizes: { ", ColSizes) + ListLine("  ColStride: { ", ColStride);
}

std::string MiniFrad::LogRows(int maxRows, const std::string& title, bool detail) const
{
    std::string text = HeaderDivider(title, 80, '-') + "\n" + SummaryLine(*this);
    // An empty table ends here, after the summary and without the closing divider.
    if (NbCols < 1 || NbRows < 1)
        return text;
    {
        std::string names, types;
        for (int64_t c = 0; c < NbCols; ++c) {
            if (c > 0) {
                names += ", ";
                types += ", ";
            }
            names += ColNames[c];
            // An id outside the lookup table gives an empty type name, so the table is not indexed
            // with it.
            types += IsColumnTypeId(ColTypes[c]) ? column_types_lookup[ColTypes[c]].TypeName : "";
        }
        text += names + "\n" + types + "\n";
        // A negative maxRows shows every row, and 0 shows none, leaving only the "..." line.
        const int64_t shown = maxRows < 0 ? NbRows : std::min<int64_t>(maxRows, NbRows);
        std::string cell;
        for (int64_t r = 0; r < shown; ++r) {
            ToString(0, r, cell);
            text += cell;
            for (int64_t c = 1; c < NbCols; ++c) {
                text += ", ";
                const bool ok = ToString(c, r, cell);
                const bool isText = BaseType(c) == BaseText;
                if (isText && detail) {
                    uint64_t offset = 0;
                    uint16_t len = 0;
                    // Part 0 of a text cell is its 8-byte heap offset and part 1 its 2-byte
                    // length; detail prints them as [offset,length] before the text.
                    std::memcpy(&offset, GetCTilePtr(r, c, 0), 8);
                    std::memcpy(&len, GetCTilePtr(r, c, 1), 2);
                    text += "[" + std::to_string(offset) + "," + std::to_string(len) + "]";
                }
                if (!ok)
                    text += "ERROR";
                else if (isText && cell != "NULL")
                    text += "\"" + cell + "\"";
                else
                    text += cell;
            }
            text += "\n";
        }
        if (shown < NbRows)
            text += "...\n";
    }
    return text + Divider(80, '-') + "\n";
}
