// The two small state machines that recognise sheet names and A1 reference bodies.
#include "formula/parse/A1Classifier.h"

namespace A1Classifier {

namespace {

// Sorts a text into cell, cell range, column range, row range or no reference by running
// characters through two state machines. Classify is the entry: it cuts the text at each "!",
// passes the sheet segments to AcceptSheet and the rest to BodyCode, and fills the pieces once
// both have agreed. Both machines see character classes from ClassOf instead of raw characters,
// and no state outlives a call. The test is purely one of shape: neither column letters nor row
// numbers are compared with a grid size, so "ABCDE0" passes as a cell.
enum class Cls { Dollar, Letter, Digit, Blank, Colon, Other };

Cls ClassOf(char c, bool spaceIsBlank)
{
    if (c == '$') return Cls::Dollar;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Cls::Letter;
    if (c >= '0' && c <= '9') return Cls::Digit;
    // The underscore is a blank under both settings; the flag decides about the space alone. Bytes
    // outside ASCII end up as Other.
    if (c == '_' || (c == ' ' && spaceIsBlank)) return Cls::Blank;
    if (c == ':') return Cls::Colon;
    return Cls::Other;
}

// A sheet name may hold letters, digits, "$" and blanks, must not be digits
// alone, and once a blank (or, after letters and digits, anything else) has
// been read, everything up to the "!" is accepted.
bool AcceptSheet(std::string_view seg, bool spaceIsBlank)
{
    enum S { Start, Letters, LettersDigits, Digits, DigitsColon, DigitsColonDigits, Free, Refuse };
    S s = Start;
    for (char c : seg) {
        const Cls k = ClassOf(c, spaceIsBlank);
        switch (s) {
        case Start:
            s = k == Cls::Dollar ? Start : k == Cls::Letter ? Letters : k == Cls::Digit ? Digits
                : k == Cls::Blank ? Free : Refuse;
            break;
        case Letters:
            s = k == Cls::Dollar || k == Cls::Letter ? Letters : k == Cls::Digit ? LettersDigits
                : k == Cls::Blank ? Free : Refuse;
            break;
        case LettersDigits:
            // A colon straight after letters and digits is refused, so "A1:B2" cannot pass as a
            // sheet name, while "A1-x" becomes free text at the "-".
            s = k == Cls::Dollar || k == Cls::Digit ? LettersDigits : k == Cls::Colon ? Refuse : Free;
            break;
        case Digits:
            // Digits need a letter or blank to become a name: "2024" ends in Digits and is refused
            // below, "2024_" reaches Free.
            s = k == Cls::Letter || k == Cls::Blank ? Free : k == Cls::Digit ? Digits
                : k == Cls::Colon ? DigitsColon : Refuse;
            break;
        case DigitsColon:
        case DigitsColonDigits:
            s = k == Cls::Letter || k == Cls::Blank ? Free : k == Cls::Digit ? DigitsColonDigits : Refuse;
            break;
        case Free: break;
        case Refuse: return false;
        }
        if (s == Refuse) return false;
    }
    // Ending in Start means empty or nothing but "$"; the digit states cover "12" and "1:2". None
    // of these is a name.
    return s == Letters || s == LettersDigits || s == Free;
}

// Code of a reference body (the part after the last "!"), 0 when refused.
int BodyCode(std::string_view body)
{
    enum S { Start, Column, CellS, RowStart, ColumnColon, ColumnEnd, RowColon, RangeColon,
             RangeColumn, RangeCell, Refuse };
    S s = Start;
    for (char c : body) {
        // Blank and Other are both refused in a body, so the space setting makes no difference
        // here.
        const Cls k = ClassOf(c, false);
        const bool dollar = k == Cls::Dollar, letter = k == Cls::Letter, digit = k == Cls::Digit,
                   colon = k == Cls::Colon;
        switch (s) {
        case Start: s = dollar ? Start : letter ? Column : digit ? RowStart : Refuse; break;
        case Column: s = dollar || letter ? Column : digit ? CellS : colon ? ColumnColon : Refuse; break;
        // "A1:B2" runs Column, CellS, RangeColon, RangeColumn, RangeCell and yields 32. A "$"
        // leaves the state as it is, so its exact place is not checked.
        case CellS: s = dollar || digit ? CellS : colon ? RangeColon : Refuse; break;
        case RowStart: s = digit ? RowStart : colon ? RowColon : Refuse; break;
        case ColumnColon:
        case ColumnEnd: s = letter ? ColumnEnd : Refuse; break;
        case RowColon: s = digit ? RowColon : Refuse; break;
        case RangeColon: s = dollar ? RangeColon : letter ? RangeColumn : Refuse; break;
        case RangeColumn: s = dollar || letter ? RangeColumn : digit ? RangeCell : Refuse; break;
        case RangeCell: s = dollar || digit ? RangeCell : Refuse; break;
        case Refuse: return NotReference;
        }
        if (s == Refuse) return NotReference;
    }
    // A body that stops halfway, such as "A", "12" or "A1:B", falls to the default.
    switch (s) {
    case CellS: return Cell;
    case RangeCell: return CellRange;
    case ColumnEnd: return Columns;
    case RowColon: return Rows;
    default: return NotReference;
    }
}

} // namespace

int Classify(std::string_view text, const Rules& rules, Pieces& pieces)
{
    // The limit is exclusive: with kParserRules the longest accepted text has 87 characters.
    if (text.empty() || text.size() >= rules.maxLength) return NotReference;
    const size_t lastBang = text.rfind('!');
    std::string_view body = text;
    if (lastBang != std::string_view::npos) {
        size_t start = 0;
        // Stopping at lastBang guarantees that find succeeds. An empty segment, as in "!A1" or
        // "A!!B1", refuses the whole text.
        while (start <= lastBang) {
            const size_t bang = text.find('!', start);
            const std::string_view seg = text.substr(start, bang - start);
            if (seg.empty() || !AcceptSheet(seg, rules.spaceIsBlank)) return NotReference;
            start = bang + 1;
        }
        body = text.substr(lastBang + 1);
    }
    int code = BodyCode(body);
    if (code == NotReference) return NotReference;
    if (lastBang != std::string_view::npos) {
        code += SheetOffset;
        // The pieces are views into the caller's text and must not outlive it. "Data!A1:B2" gives
        // code 36 with "Data", "A1" and "B2"; in "A!B!C1" the sheet is "A!B".
        pieces.sheet = text.substr(0, lastBang);
    } else {
        pieces.sheet = {};
    }
    const size_t colon = body.find(':');
    // Without a colon the length is npos, which makes the first corner the whole body.
    pieces.first = body.substr(0, colon);
    pieces.second = colon == std::string_view::npos ? std::string_view() : body.substr(colon + 1);
    return code;
}

} // namespace A1Classifier
