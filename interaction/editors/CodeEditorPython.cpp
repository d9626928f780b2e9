// The Python formatter: one pass that cuts the text into tokens and gives each
// character the syntax class of its token. It never changes the text.
#include "interaction/editors/CodeEditor.h"

#include <algorithm>

namespace {

using PyClass = UILib::UISyntaxClass;

// The scan's state; the token's positions and text are reused between tokens.
struct PythonScan {
    // The caller's own characters: classes are written straight into them.
    CodeEditor::CharStore& chars;
    int count;
    // Element indices of the open token, markers included, so this list can be longer than text.
    std::vector<int> positions;
    std::string text;
    PyClass current = UILib::UISyntaxUncast;
    // Dots seen in the open number; a second one turns it into a plain word.
    int dots = 0;
    // The range of characters whose class changed.
    int lo = -1, hi = -1;

    // Writing only real changes keeps the reported range small. hi is exclusive: changes at 7 and
    // 12 leave lo at 7 and hi at 13.
    void Give(int i, int syntaxClass)
    {
        UILib::UITextMap::CharData& charData = chars[size_t(i)];
        if (charData.style == syntaxClass)
            return;
        charData.style = int8_t(syntaxClass);
        lo = lo < 0 ? i : std::min(lo, i);
        hi = std::max(hi, i + 1);
    }
    void Add(int i)
    {
        positions.push_back(i);
        text.push_back(char(chars[size_t(i)].ch));
    }
    // Adds a marker element to the token without adding to its text.
    void AddPosition(int i) { positions.push_back(i); }
    // Ends the open token. CastPythonToken sees the complete text before the loop hands current to
    // the token's positions, so this order matters. With no token open, only the class is reset,
    // which lets the next word character start afresh.
    void Close()
    {
        if (!positions.empty()) {
            if (!text.empty())
                CodeEditor::CastPythonToken(text, current);
            for (int p : positions)
                Give(p, current);
            positions.clear();
            text.clear();
        }
        current = UILib::UISyntaxUncast;
    }
    // One character as a token of its own.
    void Single(int i, PyClass syntaxClass)
    {
        Close();
        Give(i, syntaxClass);
    }
    uint8_t Ch(int i) const { return chars[size_t(i)].ch; }
    bool Marker(int i) const { return chars[size_t(i)].textIndex == -1; }
    // A marker takes the token's colour but stays out of its text, so the cast sees the word
    // unbroken.
    void AddElement(int i)
    {
        if (Marker(i))
            AddPosition(i);
        else
            Add(i);
    }
};

bool PyIsLineEnd(uint8_t c) { return (CodeEditor::Mask[c] & 8) != 0; }

} // namespace

// Reads the characters once from start to end, and the order of the tests decides: markers,
// separators, minus, other operators, comments, quotes, and whatever is left is a word or number.
// Words and numbers grow in the scan state over several rounds, while comments and strings are
// consumed whole inside their branch. first and end are only ever widened.
void CodeEditor::FormatPython(CharStore& chars, int& first, int& end)
{
    const int n = int(chars.size());
    if (n == 0)
        return;
    // Must come before the loop, which looks up every text character in Mask and OpStrength.
    InitPython();
    PythonScan s{chars, n, {}, {}};
    s.positions.reserve(64);
    s.text.reserve(64);
    int i = 0;
    while (i < n) {
        const uint8_t c = s.Ch(i);
        if (s.Marker(i)) {
            // A word continues across a marker.
            s.Give(i, UILib::UISyntaxUncast);
            ++i;
            continue;
        }
        if (Mask[c] & (4 | 8)) {
            s.Close();
            s.Give(i, UILib::UISyntaxUncast);
            ++i;
            continue;
        }
        if (c == '-') {
            // A minus directly behind an element of strength below 5 is an operator by itself.
            // Otherwise it opens an int token that the following digits join, so "-5" at the start
            // of the text is one number of two characters.
            if (i >= 1 && OpStrength[s.Ch(i - 1)] < 5) {
                s.Single(i, UILib::UISyntaxOperator);
            } else {
                s.current = UILib::UISyntaxInt;
                s.dots = 0;
                s.Add(i);
            }
            ++i;
            continue;
        }
        if (OpStrength[c] >= 5) {
            s.Close();
            if (c == ':') {
                s.Give(i, UILib::UISyntaxUncast);
            } else if ((Mask[c] & 16) || c == ',') {
                s.Give(i, UILib::UISyntaxDelimiter);
            } else {
                s.Give(i, UILib::UISyntaxOperator);
                // "<=", "<>" and ">=" are taken as a pair, and the extra step keeps the second
                // character from being read again. The bound check matters when the operator is
                // the last element.
                if (i + 1 < n) {
                    const uint8_t next = s.Ch(i + 1);
                    if ((c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '=')) {
                        s.Give(i + 1, UILib::UISyntaxOperator);
                        ++i;
                    }
                }
            }
            ++i;
            continue;
        }
        if (c == '#') {
            s.Close();
            s.current = UILib::UISyntaxComment;
            while (i < n && !PyIsLineEnd(s.Ch(i)) ) {
                s.AddElement(i);
                ++i;
            }
            s.Close();
            if (i < n) {
                // A carriage return takes the next element along, so "\r\n" is passed in one go.
                const bool carriage = s.Ch(i) == '\r';
                s.Give(i++, UILib::UISyntaxUncast);
                if (carriage && i < n)
                    s.Give(i++, UILib::UISyntaxUncast);
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            s.Close();
            s.current = c == '"' ? UILib::UISyntaxDoubleQuote : UILib::UISyntaxSingleQuote;
            // A triple quote counts only if at least two more elements follow it, which also keeps
            // the two look-ahead reads in range. An empty string such as '' fails the test and is
            // closed by the single-quote loop below.
            if (i < n - 4 && s.Ch(i + 1) == c && s.Ch(i + 2) == c) {
                for (int k = 0; k < 3; ++k)
                    s.Add(i + k);
                i += 3;
                bool closed = false;
                // Line ends are ordinary content here, so a triple-quoted string can run over many
                // lines.
                while (i < n - 1) {
                    if (i < n - 4 && s.Ch(i) == c && s.Ch(i + 1) == c && s.Ch(i + 2) == c) {
                        for (int k = 0; k < 3; ++k)
                            s.Add(i + k);
                        i += 3;
                        closed = true;
                        break;
                    }
                    s.AddElement(i++);
                }
                if (closed) {
                    s.Close();
                } else {
                    // Unclosed: the string ends before the final element.
                    s.Close();
                    while (i < n)
                        s.Give(i++, UILib::UISyntaxUncast);
                }
                continue;
            }
            // The opening quote is added before the loop, otherwise it would be taken for the
            // closing one.
            s.Add(i++);
            while (true) {
                // The final element is not part of the string; the outer loop handles it next.
                if (i >= n - 1) {
                    s.Close();
                    break;
                }
                const uint8_t k = s.Ch(i);
                if (k == c && !s.Marker(i)) {
                    s.Add(i++);
                    s.Close();
                    break;
                }
                // A line end closes a single-quoted or double-quoted string that has no closing
                // quote. What was read so far keeps the string class and the next line starts
                // clean.
                if (k == '\n' || k == '\r') {
                    s.Close();
                    s.Give(i++, UILib::UISyntaxUncast);
                    if (k == '\r' && i < n)
                        s.Give(i++, UILib::UISyntaxUncast);
                    break;
                }
                s.AddElement(i++);
            }
            continue;
        }
        // A word or number character.
        const bool digit = (Mask[c] & 1) != 0;
        // The class follows the token as it grows. "12" stays an int and "12.5" becomes a float at
        // its dot; "1.2.3" falls back to a plain word at the second dot, as does "1e5" at the
        // letter. Once a plain word, a token stays one until Close.
        switch (s.current) {
        case UILib::UISyntaxUncast:
            s.current = digit ? UILib::UISyntaxInt : (c == '.' ? UILib::UISyntaxFloat : UILib::UISyntaxUnquoted);
            s.dots = c == '.' ? 1 : 0;
            break;
        case UILib::UISyntaxInt:
            if (c == '.') {
                s.current = UILib::UISyntaxFloat;
                ++s.dots;
            } else if (!digit) {
                s.current = UILib::UISyntaxUnquoted;
            }
            break;
        case UILib::UISyntaxFloat:
            if (c == '.') {
                if (++s.dots >= 2)
                    s.current = UILib::UISyntaxUnquoted;
            } else if (!digit) {
                s.current = UILib::UISyntaxUnquoted;
            }
            break;
        default:
            break;
        }
        s.Add(i++);
    }
    // The last token may have no separator behind it to close it.
    s.Close();
    // lo is still -1 when no class changed, and the caller's range is then left alone.
    if (s.lo >= 0) {
        first = std::min(first, s.lo);
        end = std::max(end, s.hi);
    }
}
