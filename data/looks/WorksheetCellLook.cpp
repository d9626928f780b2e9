// Reading a worksheet cell string's look.
#include "data/looks/WorksheetCellLook.h"

#include "core/basics/StringLib.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace AppCore {

namespace {

// A cell string is cut at this character into parts, and the readers look parts up by number: 0 is
// the value, 2 the format letters, 3 the sections split by semicolons and 4 the display text.
// ReadWorksheetCell fills a look from them, and DrawColour later weighs the value against the
// stored negative section. The look holds views into the cell string, so that string must outlive
// it. ReadWorksheetBackground scans the format part on its own.
constexpr char kCellPartSeparator = 0x13;

// Up to six hex digits from `at`; digits counts how many were read.
int WorkSheetColour(std::string_view text, size_t at, int& digits)
{
    int colour = 0;
    digits = 0;
    // "FF8000" gives 0xFF8000 with digits 6, while "FF" at the end of the text gives 255 with
    // digits 2, so callers need digits to tell a short colour from a full one.
    while (digits < 6 && at + static_cast<size_t>(digits) < text.size()) {
        const int d = SLib::HexDigit(text[at + static_cast<size_t>(digits)]);
        if (d < 0)
            break;
        colour = colour * 16 + d;
        ++digits;
    }
    return colour;
}

// Part `index` of a cell string.
std::string_view WorkSheetPart(std::string_view cell, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t next = cell.find(kCellPartSeparator, start);
        // A part that is absent reads the same as an empty one.
        if (next == std::string_view::npos)
            return {};
        start = next + 1;
    }
    const size_t end = cell.find(kCellPartSeparator, start);
    return cell.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

} // namespace

int WorksheetCellLook::DrawColour() const
{
    if (negativeSection.empty() || value.empty())
        return textColour;
    // The view need not end in a zero byte, which strtod requires, hence the copy.
    const std::string number(value);
    if (!SLib::STR_IsNum(number))
        return textColour;
    // Several hundred digits overflow to infinity, which still has a sign.
    const double parsed = std::strtod(number.c_str(), nullptr);
    if (!(parsed < 0))
        return textColour;
    // The text of all brackets is joined in lower case: "[Red]" gives "red", but a second bracket
    // with text in it makes the comparison fail.
    std::string words;
    bool inside = false;
    for (char c : negativeSection) {
        if (c == '[') {
            inside = true;
        } else if (c == ']') {
            inside = false;
        } else if (inside) {
            words.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return words == "red" ? 0xFF0000 : textColour;
}

WorksheetCellLook ReadWorksheetCell(std::string_view cell, bool skipMerge)
{
    WorksheetCellLook look;
    look.value = WorkSheetPart(cell, 0);
    const std::string_view format = WorkSheetPart(cell, 2);
    const std::string_view code = WorkSheetPart(cell, 3);
    look.display = WorkSheetPart(cell, 4);
    // From "0.00;[Red]-0.00;0" the section kept is "[Red]-0.00". Without a semicolon it stays
    // empty and DrawColour returns the plain text colour.
    const size_t semicolon = code.find(';');
    if (semicolon != std::string_view::npos) {
        const std::string_view rest = code.substr(semicolon + 1);
        look.negativeSection = rest.substr(0, rest.find(';'));
    }
    for (size_t i = 0; i < format.size(); ++i) {
        const char letter = format[i];
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        switch (letter) {
        case 'B': look.bold = true; break;
        case 'I': look.italic = true; break;
        case 'U': look.underline = true; break;
        case 'W': look.wrap = true; break;
        case 'C':
        case 'O': {
            int digits = 0;
            const int colour = WorkSheetColour(format, i + 1, digits);
            // Settings read before the broken colour are kept.
            if (digits < 6)
                return look;
            if (letter == 'C') {
                look.hasBackground = true;
                look.background = colour;
            } else {
                look.textColour = colour;
            }
            // Passes over the digits, as the loop itself steps past the letter; otherwise a hex B
            // or C would be read as a format letter.
            i += 6;
            break;
        }
        case 'H':
            // H1, H2 and H3 give 0, 0.5 and 1, while V counts from 0. The character after either
            // letter is consumed even when it is out of range.
            if (next == '1' || next == '2' || next == '3')
                look.alignX = (next - '1') * 0.5f;
            if (next)
                ++i;
            break;
        case 'V':
            if (next == '0' || next == '1' || next == '2')
                look.alignY = (next - '0') * 0.5f;
            if (next)
                ++i;
            break;
        case 'M':
            if (skipMerge)
                break;
            look.merged = true;
            return look;
        default: break;
        }
    }
    return look;
}

bool ReadWorksheetBackground(std::string_view cell, int& colour)
{
    const std::string_view format = WorkSheetPart(cell, 2);
    // When no C comes before the first M, colour keeps the caller's value.
    for (size_t i = 0; i < format.size() && format[i] != 'M'; ++i) {
        if (format[i] != 'C')
            continue;
        int digits = 0;
        colour = WorkSheetColour(format, i + 1, digits);
        return true;
    }
    return false;
}

} // namespace AppCore
