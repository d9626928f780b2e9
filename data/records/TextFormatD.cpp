// The text form of a card line's style.
#include "data/records/TextFormatD.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Turns a line style into a run of letter codes and reads such a run back. ToString appends the
// codes in a fixed order through the small formatting helpers. ReadStyle scans the text once: a
// letter listed in IsStyleCode starts a code, and other characters are gathered as a number until
// the next code settles it. Fields without a code in the text keep their value, so FromString
// starts from a default object. A letter added to IsStyleCode also needs its own case in
// ReadStyle, whose default branch holds it as a code waiting for a number.
bool IsStyleCode(char c)
{
    switch (c) {
    case 'B': case 'C': case 'E': case 'H': case 'I': case 'O': case 'S': case 'U': case 'V': case 'W':
        return true;
    default:
        return false;
    }
}

// Six characters read as hexadecimal: leading blanks skipped, reading stops
// at the first other character.
int32_t ReadStyleHex(const std::string& text, size_t from)
{
    // The caller has checked that six characters remain from here. "    FF" gives 255; text
    // without a hexadecimal digit leaves 0.
    const char* begin = text.data() + from;
    const char* end = begin + 6;
    while (begin < end && *begin == ' ')
        ++begin;
    int32_t value = 0;
    // For a signed type from_chars would take a minus sign even in base 16, so a sign is refused
    // here and the colour cannot turn negative.
    if (begin < end && *begin != '-' && *begin != '+')
        std::from_chars(begin, end, value, 16);
    return value;
}

float StyleAlignment(char c, float current)
{
    if (c == '2')
        return 0.5f;
    if (c == '3')
        return 1.0f;
    return current;
}

// The decimal number at the start of text (optional sign, digits, point,
// exponent); 0 when there is none or it is out of range.
float LeadingNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off by hand and applied to the
    // result.
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // Keeps out the words "inf" and "nan" and a second sign, which from_chars would accept: "--5"
    // gives 0.
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0f;
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    (void)stop;
    if (error != std::errc() || !std::isfinite(value))
        return 0.0f;
    return negative ? -value : value;
}

const char* AlignmentCode(float value)
{
    // The comparison is made in double: 0.2f is stored as about 0.200000003 and so already counts
    // as above 0.2.
    if (static_cast<double>(value) > 0.8)
        return "3";
    if (static_cast<double>(value) > 0.2)
        return "2";
    return nullptr;
}

std::string ColourCode(char code, int32_t colour)
{
    char buffer[16];
    // The width of six pads with blanks, which ReadStyleHex skips: 0xFF with code C becomes "C
    // FF". The reader takes six characters as a block, so the hexadecimal digits B, C and E are
    // not mistaken for codes.
    std::snprintf(buffer, sizeof buffer, "%c%6X", code, static_cast<unsigned>(colour) & 0xFFFFFFu);
    return buffer;
}

std::string FloatCode(char code, float value)
{
    // The largest float prints 39 digits before the point and six after it, which fits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%c%f", code, static_cast<double>(value));
    return buffer;
}

} // namespace

std::string TextFormatD::ToString() const
{
    std::string out;
    if (Bold)
        out += 'B';
    if (Italic)
        out += 'I';
    if (Underline)
        out += 'U';
    if (FlagW)
        out += 'W';
    if (const char* h = AlignmentCode(AlignX))
        out += std::string("H") + h;
    if (const char* v = AlignmentCode(AlignY))
        out += std::string("V") + v;
    if (Color != 0xFFFFFF)
        out += ColourCode('C', Color);
    if (TextColor != 0)
        out += ColourCode('O', TextColor);
    // Size and Spacing are written even at their defaults; a default object gives
    // "V2S12.000000E12.000000".
    out += FloatCode('S', Size);
    out += FloatCode('E', Spacing);
    return out;
}

void TextFormatD::ReadStyle(const std::string& style) { ReadStyle(style, nullptr); }

void TextFormatD::ReadStyle(const std::string& style, std::string* problem)
{
    auto note = [problem](std::string text) {
        // A later problem does not replace the first, so the caller's string has to be empty on
        // entry.
        if (problem && problem->empty())
            *problem = std::move(text);
    };
    std::string number;
    char pending = 0;
    // The number after "S" or "E" runs up to the next code or the end.
    auto settle = [&] {
        if (pending == 'S' || pending == 'E')
            (pending == 'S' ? Size : Spacing) = LeadingNumber(number);
        else if (!number.empty())
            note("\"" + number + "\" follows no code that takes a number and is ignored");
        number.clear();
        pending = 0;
    };
    size_t i = 0;
    while (i < style.size()) {
        const char c = style[i++];
        if (!IsStyleCode(c)) {
            number.push_back(c);
            continue;
        }
        // Settling comes before the switch, so a number is stored even if this code then stops the
        // reading: "S14H" still sets Size to 14.
        settle();
        switch (c) {
        case 'B': Bold = true; break;
        case 'I': Italic = true; break;
        case 'U': Underline = true; break;
        case 'W': FlagW = true; break;
        case 'H':
        case 'V':
            if (i >= style.size()) {
                note(std::string("\"") + c + "\" at the end has no alignment; reading stops");
                return;
            }
            if (c == 'H')
                AlignX = StyleAlignment(style[i], AlignX);
            else
                AlignY = StyleAlignment(style[i], AlignY);
            ++i;
            break;
        case 'C':
        case 'O':
            if (style.size() - i < 6) {
                note(std::string("the colour after \"") + c + "\" is cut short; reading stops");
                return;
            }
            (c == 'C' ? Color : TextColor) = ReadStyleHex(style, i);
            i += 6;
            break;
        default:
            pending = c; // S and E take the number that follows
            break;
        }
    }
    settle();
}

TextFormatD TextFormatD::FromString(const std::string& style, std::string* problem)
{
    TextFormatD format;
    format.ReadStyle(style, problem);
    return format;
}
