// Token kinds, written forms and the cut at the caret.
#include "interaction/layer/FormulaTokens.h"

#include <cstring>

namespace Blocks {

int FormulaTokenKind(const ParseD& parsed, size_t token)
{
    const int kind = parsed.kinds[token];
    if (kind == -1)
        return 0;
    const std::string& text = parsed.tokens[token];
    // Just a one-character text is tested, so a kind 0 token of several characters falls through
    // and keeps 0.
    if (kind == 0 && text.size() == 1 && std::strchr("+-*/^&%=<>", text[0]))
        return 1;
    return kind;
}

std::string FormulaTokenWritten(const ParseD& parsed, size_t token)
{
    const std::string& text = parsed.tokens[token];
    const int kind = parsed.kinds[token];
    if (kind == 9)
        return "'" + text + "'";
    if (kind != 10)
        return text;
    // The scanner reads a doubled quote inside a text as one.
    std::string written = "\"";
    for (char ch : text) {
        written += ch;
        if (ch == '"')
            written += '"';
    }
    return written + "\"";
}

FormulaCut CutFormulaAtCaret(const ParseD& parsed, const std::string& text, int caret)
{
    FormulaCut cut;
    const size_t count = parsed.tokens.size();
    // substr throws for a start past the end, and the summed written lengths may run past the
    // text; the tail is then empty.
    const auto from = [&text](size_t at) { return at < text.size() ? text.substr(at) : std::string(); };
    size_t p = 1;
    // With the tokens A1, + and B2 the spans are 1-3, 3-4 and 4-6. Caret 3 gives mode 1 with
    // previous A1, next + and after B2; caret 5 gives mode 0 inside B2; caret 6 gives mode 2 with
    // before A1+ and previous B2.
    for (size_t i = 0; i < count; ++i) {
        const std::string written = FormulaTokenWritten(parsed, i);
        const size_t end = p + written.size();
        const size_t c = static_cast<size_t>(caret);
        // The start is tested first, so a caret between two tokens belongs to the later one.
        if (caret >= 0 && p == c) {
            cut.mode = 1;
            cut.next = written;
            cut.after = from(end);
            cut.caretKind = FormulaTokenKind(parsed, i);
            return cut;
        }
        if (caret >= 0 && p < c && c < end) {
            cut.mode = 0;
            cut.inside = written;
            cut.insideToken = static_cast<int>(i);
            if (i + 1 < count) {
                cut.next = FormulaTokenWritten(parsed, i + 1);
                cut.after = from(end + cut.next.size());
                cut.caretKind = FormulaTokenKind(parsed, i + 1);
            }
            return cut;
        }
        // The older `previous` moves into `before` first, so the two joined spell the tokens
        // passed so far.
        cut.before += cut.previous;
        cut.previous = written;
        cut.previousKind = FormulaTokenKind(parsed, i);
        if (i + 1 == count && caret >= 0 && end == c) {
            cut.mode = 2;
            return cut;
        }
        p = end;
    }
    cut.mode = -1;
    return cut;
}

} // namespace Blocks
