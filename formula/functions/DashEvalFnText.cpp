// The bodies of the text formula functions: case, cleaning and trimming,
// substrings and search, substitution and repetition, joining, numbers
// written as fixed or currency text and formatted text read back as a number.
// Counts and positions are in characters: a UTF-8 character is one, so no
// cut falls inside one (a byte that is not part of a well-formed character
// counts as one). Case and character classes are ASCII.
#include <cmath>
#include <string_view>

#include "core/basics/Utf8.h"
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"
#include "sheets/tiles/FormatDecoder.h"

namespace DASHEVAL {

namespace {

// Bytes of the character at text[i].
size_t CharLength(std::string_view text, size_t i)
{
    // The lead byte gives the length: below 0xC0 is ASCII or a stray continuation byte, and both
    // count as 1. The cast is needed because plain char may be signed, which would make bytes from
    // 0x80 up compare as negative. The caller must pass i inside the text.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    // A character cut off by the end of the text counts as single bytes. This also keeps the loop
    // below from reading past the end.
    if (i + n > text.size())
        return 1;
    // Each following byte must have the form 10xxxxxx, or the lead byte stands alone. The result
    // is at least 1 and never reaches past the end, so loops that step by it always finish.
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// Steps from character to character: "né" has 3 bytes and counts as 2.
size_t CharCount(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

// Byte offset of 0-based character index chars (the size past the end).
size_t ByteOffset(std::string_view text, uint64_t chars)
{
    // For "né!" and 2 characters the offset is 1 + 2 = 3. The walk stops at the end of the text,
    // so callers may pass any large count and still get an offset that is valid for substr.
    size_t i = 0;
    for (; i < text.size() && chars > 0; --chars)
        i += CharLength(text, i);
    return i;
}

// 0-based character index of a byte offset at a character start.
size_t CharIndex(std::string_view text, size_t offset)
{
    // The reverse of ByteOffset: in "né!" byte offset 3 is character index 2.
    size_t count = 0;
    for (size_t i = 0; i < offset && i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

// Compares against fixed ranges, so the result does not depend on the C locale, and bytes of
// multi-byte characters are not letters here.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The letters of the Latin, Greek and Cyrillic scripts past ASCII (not the
// signs among them, such as × and ÷).
bool IsLetterBeyondAscii(char32_t code)
{
    return (code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7) || (code >= 0x370 && code <= 0x3FF) ||
           (code >= 0x400 && code <= 0x52F);
}
// Bytes outside A to Z are returned unchanged, so this can run over UTF-8 text byte by byte
// without damaging longer characters or changing the length.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text up to its first zero byte.
std::string_view UpToZero(const std::string& text) { return std::string_view(text.c_str()); }

// REPT results stay within what a cell holds.
constexpr uint64_t kMaxText = 65535;

} // namespace

// ---- One text ----

bool DashEval::CODE(int node, long& out)
{
    // Returns the first byte as 0 to 255, going through unsigned char so that bytes from 0x80 up
    // do not turn negative. For a multi-byte character this is its lead byte: "é" gives 195. An
    // empty text has no first byte and fails.
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText) || tmpText.empty())
        return Fail(ETypes::Value);
    out = static_cast<unsigned char>(tmpText[0]);
    return true;
}

bool DashEval::LEN(int node, long& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    // Counts characters, not bytes, so LEN agrees with the positions used by MID, FIND and
    // REPLACE.
    out = static_cast<long>(CharCount(tmpText));
    return true;
}

bool DashEval::LOWER(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], out))
        return Fail(ETypes::Value);
    // The argument was read straight into out and is changed in place.
    for (char& c : out)
        c = Lower(c);
    return true;
}

bool DashEval::UPPER(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], out))
        return Fail(ETypes::Value);
    for (char& c : out)
        c = Upper(c);
    return true;
}

// Capitalises each letter that does not follow a letter and lowers the rest. Digits and
// punctuation end a word, so "o'neil 2nd" becomes "O'Neil 2Nd".
bool DashEval::PROPER(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    out.clear();
    bool afterLetter = false;
    const std::string_view text = UpToZero(tmpText);
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        // Decodes a whole character, because the class of one beyond ASCII cannot be told from a
        // single byte. length receives its size in bytes and drives the step at the end of the
        // loop.
        const char32_t code = SLib::Utf8Decode(text, i, length);
        if (code < 0x80) {
            const char c = afterLetter ? Lower(text[i]) : Upper(text[i]);
            out.push_back(c);
            // Set from the character just written, so it describes the left neighbour of the next
            // one.
            afterLetter = IsLetter(c);
        } else {
            // A letter beyond ASCII keeps its case, as UPPER and LOWER keep
            // it, and goes on with its word: "josé maría" is "José María".
            out.append(text.substr(i, length));
            // A sign such as × is not a letter and ends the word, so "a×b" becomes "A×B".
            afterLetter = IsLetterBeyondAscii(code);
        }
        i += length;
    }
    return true;
}

bool DashEval::CLEAN(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    out.clear();
    // Keeps printable ASCII only. Control characters go, and so do all bytes of longer characters:
    // "café" becomes "caf". This holds whether char is signed or not, as such bytes fall below
    // 0x20 or above 0x7E.
    for (char c : UpToZero(tmpText))
        if (c >= 0x20 && c <= 0x7E)
            out.push_back(c);
    return true;
}

// Removes outer white space and shrinks each inner run to one space, so a tab between two words
// becomes a space as well.
bool DashEval::TRIM(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    // A run of white space is only remembered here and is written when another character follows.
    // That is why trailing space never reaches the result.
    bool gap = false;
    // The result is appended to out, so the length on entry marks where it begins. Comparing with
    // it suppresses a space before the first word.
    const size_t start = out.size();
    for (char c : UpToZero(tmpText)) {
        if (IsSpace(c)) {
            gap = true;
            continue;
        }
        if (gap && out.size() > start)
            out.push_back(' ');
        gap = false;
        out.push_back(c);
    }
    return true;
}

bool DashEval::EXACT(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    // Resets both slots before they are read, so no text from an earlier call remains in this
    // member shared by the bodies.
    argTexts.assign(2, std::string());
    if (children.size() < 2 || !ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argTexts[1]))
        return Fail(ETypes::Value);
    // Compares byte for byte, so case matters. The result is the text "TRUE" or "FALSE".
    out = argTexts[0] == argTexts[1] ? "TRUE" : "FALSE";
    return true;
}

bool DashEval::ISEMAIL(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    const size_t at = tmpText.find('@');
    out = at != std::string::npos && tmpText.find('.', at + 1) != std::string::npos ? "TRUE" : "FALSE";
    return true;
}

// ---- Substrings ----

bool DashEval::LeftRight(int node, std::string& out, bool left)
{
    // LEFT and RIGHT differ only in where the single cut falls and which side of it is kept.
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    long count = 1;
    // A count that is absent or cannot be read means one character, while a negative one is an
    // error.
    if (children.size() < 2 || !ChildToVal(children[1], count))
        count = 1;
    if (count < 0)
        return Fail(ETypes::Value);
    const size_t total = CharCount(tmpText);
    // Limiting n to the number of characters keeps total - n from wrapping below zero for RIGHT.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), total);
    // RIGHT of "héllo" with 4 characters cuts after 5 - 4 = 1 character, at byte 1, and leaves
    // "éllo".
    const size_t cut = ByteOffset(tmpText, left ? n : total - n);
    out = left ? tmpText.substr(0, cut) : tmpText.substr(cut);
    return true;
}

// These wrappers fix the direction flag, which gives each name a body with the plain node and out
// parameters.
bool DashEval::LEFT(int node, std::string& out) { return LeftRight(node, out, true); }
bool DashEval::RIGHT(int node, std::string& out) { return LeftRight(node, out, false); }

// Takes the text, a 1-based start and a length, both in characters. A start past the end gives an
// empty text, not an error.
bool DashEval::MID(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    argLongs.assign(2, 0);
    if (children.size() < 3 || !ChildToVal(children[0], tmpText) || !ChildToVal(children[1], argLongs[0]) ||
        !ChildToVal(children[2], argLongs[1]))
        return Fail(ETypes::Value);
    if (argLongs[0] < 1 || argLongs[1] < 0)
        return Fail(ETypes::Value);
    // The offset never exceeds the size of the text, so the substr calls that follow cannot throw.
    const size_t from = ByteOffset(tmpText, static_cast<uint64_t>(argLongs[0] - 1));
    // The length is walked from the start position, not added to it, so a huge length cannot
    // overflow. For "naïve" with start 3 and length 2, from is 2 and to is 2 + 3 = 5, which gives
    // "ïv".
    const size_t to = from + ByteOffset(std::string_view(tmpText).substr(from), static_cast<uint64_t>(argLongs[1]));
    out = tmpText.substr(from, to - from);
    return true;
}

bool DashEval::REPLACE(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    // Slot 0 holds the old text and slot 1 the new one; the two longs are the 1-based start and
    // the number of characters to replace.
    argTexts.assign(2, std::string());
    argLongs.assign(2, 0);
    if (children.size() < 4 || !ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argLongs[0]) ||
        !ChildToVal(children[2], argLongs[1]) || !ChildToVal(children[3], argTexts[1]))
        return Fail(ETypes::Value);
    if (argLongs[0] < 1 || argLongs[1] < 0)
        return Fail(ETypes::Value);
    // A start past the end appends, as a start just after it does.
    const std::string& old = argTexts[0];
    const size_t from = ByteOffset(old, static_cast<uint64_t>(argLongs[0] - 1));
    const size_t to = from + ByteOffset(std::string_view(old).substr(from), static_cast<uint64_t>(argLongs[1]));
    // "abcdef" with start 3, length 2 and "X" gives "ab" + "X" + "ef". A length of 0 makes from
    // and to equal, so the new text is inserted and nothing is removed.
    out = old.substr(0, from) + argTexts[1] + old.substr(to);
    return true;
}

bool DashEval::SUBSTITUTE(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    argTexts.assign(2, std::string());
    if (children.size() < 3 || !ChildToVal(children[0], tmpText) || !ChildToVal(children[1], argTexts[0]) ||
        !ChildToVal(children[2], argTexts[1]))
        return Fail(ETypes::Value);
    // 0 stands for replacing every occurrence. A caller cannot ask for it directly, since a given
    // fourth argument must be at least 1.
    long instance = 0;
    if (children.size() > 3 && (!ChildToVal(children[3], instance) || instance < 1))
        return Fail(ETypes::Value);
    const std::string& old = argTexts[0];
    const std::string& replacement = argTexts[1];
    // An empty search text would match at every position without moving at forward, and the loop
    // below would not end.
    if (old.empty()) {
        out = tmpText;
        return true;
    }
    out.clear();
    long number = 0;
    size_t at = 0;
    // Each search resumes after the last match, so matches do not overlap: "aa" is found once in
    // "aaa". The search runs over the original text, so inserted text is not searched again.
    for (size_t found = tmpText.find(old); found != std::string::npos; found = tmpText.find(old, at)) {
        ++number;
        out.append(tmpText, at, found - at);
        // Occurrences other than the chosen one are copied back as they were: replacing the second
        // "-" of "a-b-c" with "+" gives "a-b+c".
        out += instance == 0 || number == instance ? replacement : old;
        at = found + old.size();
    }
    // Copies what follows the last match, or the whole text when nothing matched.
    out.append(tmpText, at, std::string::npos);
    return true;
}

bool DashEval::REPT(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2 || !ChildToVal(children[0], tmpText) || !ChildToVal(children[1], tmpLong) || tmpLong < 0)
        return Fail(ETypes::Value);
    // Must come before the limit test, which divides by the size of the text.
    if (tmpText.empty() || tmpLong == 0) {
        out.clear();
        return true;
    }
    // Dividing the limit avoids a product that could overflow. The limit is in bytes: a text of 10
    // bytes may be repeated 6553 times, and 6554 fails.
    if (static_cast<uint64_t>(tmpLong) > kMaxText / tmpText.size())
        return Fail(ETypes::Value);
    out.clear();
    out.reserve(tmpText.size() * static_cast<size_t>(tmpLong));
    for (long k = 0; k < tmpLong; ++k)
        out += tmpText;
    return true;
}

// Shared by FIND and SEARCH. The start and the result are 1-based character positions, while the
// search itself works on byte offsets, so positions are converted on the way in and out.
bool DashEval::FindText(int node, long& out, bool caseBlind)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    argTexts.assign(2, std::string());
    if (children.size() < 2 || !ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argTexts[1]))
        return Fail(ETypes::Value);
    long start = 1;
    // An absent or unreadable start means 1.
    if (children.size() < 3 || !ChildToVal(children[2], start))
        start = 1;
    std::string& needle = argTexts[0];
    std::string& within = argTexts[1];
    // The start must lie on an existing character: for "abc" a start of 4 fails. An empty text to
    // search in therefore always fails, even for an empty needle.
    if (start < 1 || static_cast<uint64_t>(start - 1) >= CharCount(within))
        return Fail(ETypes::Value);
    // Lower changes neither text's length, so the positions found in the lowered copy also hold
    // for the original.
    if (caseBlind) {
        for (char& c : needle)
            c = Lower(c);
        for (char& c : within)
            c = Lower(c);
    }
    // The search begins at start_num, so a later occurrence is found.
    const size_t found = within.find(needle, ByteOffset(within, static_cast<uint64_t>(start - 1)));
    if (found == std::string::npos)
        return Fail(ETypes::Value);
    // In "naïve" the letter v is at byte 4. Three characters come before it, so the result is 4.
    out = static_cast<long>(CharIndex(within, found)) + 1;
    return true;
}

bool DashEval::FIND(int node, long& out) { return FindText(node, out, false); }
bool DashEval::SEARCH(int node, long& out) { return FindText(node, out, true); }

// ---- Numbers as text ----

bool DashEval::FixedText(int node, std::string& out, bool currency)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    // Two decimals are the default. A second argument that is given but cannot be read is an error
    // here, unlike the count of LEFT.
    long decimals = 2;
    if (children.size() > 1 && !ChildToVal(children[1], decimals))
        return Fail(ETypes::Value);
    long noCommas = 0;
    // Only FIXED reads the third argument; for DOLLAR it is not evaluated and separators are
    // always written.
    if (!currency && children.size() > 2 && !ChildToVal(children[2], noCommas))
        return Fail(ETypes::Value);
    // More decimals than a double has digits for only pad; a worksheet stops
    // at 127.
    if (decimals > 127)
        return Fail(ETypes::Value);
    // A double stays below about 1.8e308, so rounding 400 places left of the point already leaves
    // nothing, and a lower value would not change the result.
    decimals = std::max(decimals, -400L);
    long asLong = 0;
    double number = 0;
    // A call without arguments gets -1, which is no number kind and ends in the Value error below.
    const int kind = children.empty() ? -1 : CastConvertNumChild(children[0], asLong, number);
    // For an error argument the long holds the error code, which is passed on in place of a
    // general Value error.
    if (kind == KindError)
        return Fail(static_cast<int>(asLong));
    if (kind != KindLong && kind != KindDouble)
        return Fail(ETypes::Value);
    if (kind == KindLong)
        number = static_cast<double>(asLong);
    // Taken before rounding, since a small negative number may lose its sign there.
    const bool negative = number < 0;
    const double rounded = RoundDecimal(number, decimals, 0);
    // Negative decimals affect only the rounding; the number is then written with no decimals.
    out = SLib::STR_FromNum(rounded, static_cast<int>(std::max(decimals, 0L)));
    // A negative number that rounds to zero keeps its sign.
    if (negative && out[0] != '-')
        out.insert(0, 1, '-');
    if (currency || noCommas == 0)
        SLib::STR_NumCommaSep(out);
    // The leading "-" is certain at this point, so substr(1) removes just the sign: "-1,234.50"
    // becomes "($1,234.50)".
    if (currency)
        out = negative ? "($" + out.substr(1) + ")" : "$" + out;
    return true;
}

bool DashEval::FIXED(int node, std::string& out) { return FixedText(node, out, false); }
bool DashEval::DOLLAR(int node, std::string& out) { return FixedText(node, out, true); }

// ---- Joining ----

bool DashEval::TEXTJOIN(int node, std::string& out)
{
    // The first two arguments are the delimiter and the flag for ignoring empty items; all later
    // ones are joined in order. Direct values and range cells go through item, while columns are
    // written to out by the kernels.
    const std::vector<int32_t>& children = nodeChildren[node];
    out.clear();
    argTexts.assign(2, std::string());
    if (children.size() < 2 || !ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argTexts[1]))
        return Fail(ETypes::Value);
    const std::string& delimiter = argTexts[0];
    bool ignoreEmpty;
    // The flag is first compared with the exact texts TRUE and FALSE and only then read as a
    // number, where anything but 0 means true.
    if (argTexts[1] == "TRUE" || argTexts[1] == "FALSE") {
        ignoreEmpty = argTexts[1] == "TRUE";
    } else {
        double flag;
        if (!ChildToVal(children[1], flag))
            return Fail(ETypes::Value);
        ignoreEmpty = flag != 0; // NaN too
    }
    // out.empty() could not replace this flag. When empty items are kept, an empty first item
    // leaves out empty but still needs a delimiter after it: "" and "a" joined with "," give ",a".
    bool written = false;
    auto item = [&](const std::string& text) {
        if (ignoreEmpty && text.empty())
            return;
        if (written)
            out += delimiter;
        out += text;
        written = true;
    };
    for (size_t k = 2; k < children.size(); ++k) {
        const int child = children[k];
        const int kind = nodeKinds[child];
        if (kind == 41) {
            const bool joined = VisitFrameColumns(child, [&](EvalFrad& frad, int64_t stored) {
                const MiniFrad* frame = &frad.frame;
                const int64_t count = frad.RowCount();
                const uint32_t* rows = frad.Rows();
                bool any = false;
                // Each kernel appends straight to out and is given written, the state left by the
                // items before this column. A base type not listed here fails the function.
                switch (frame->BaseType(stored)) {
                case BaseInt:
                    any = FRADEVAL::TEXTJOIN<int32_t>(frame, stored, delimiter, out, written, ignoreEmpty, count, rows);
                    break;
                case BaseBigInt:
                    any = FRADEVAL::TEXTJOIN<int64_t>(frame, stored, delimiter, out, written, ignoreEmpty, count, rows);
                    break;
                case BaseFloat:
                    any = FRADEVAL::TEXTJOIN<float>(frame, stored, delimiter, out, written, ignoreEmpty, count, rows);
                    break;
                case BaseBigFloat:
                    any = FRADEVAL::TEXTJOIN<double>(frame, stored, delimiter, out, written, ignoreEmpty, count, rows);
                    break;
                case BaseText:
                    any = FRADEVAL::TEXTJOIN<std::string>(frame, stored, delimiter, out, written, ignoreEmpty, count,
                                                          rows);
                    break;
                default: return Fail(ETypes::Value);
                }
                // Once set the flag must stay set, or a later column that adds nothing would make
                // the next item lose its delimiter.
                written = written || any;
                return true;
            });
            if (!joined)
                return false;
        } else if (kind >= 31 && kind <= 38) {
            // Blank cells are empty items; a cell without a text fails.
            bool ok = true;
            const bool read = VisitRangeCells(
                child,
                [&](const CellResult& cell) {
                    // The callback has no way to stop the visit, so after the first failure it
                    // passes over the remaining cells.
                    if (!ok)
                        return;
                    if (cell.IsBlank())
                        item(std::string());
                    else if (cell.GetResult(tmpText))
                        item(tmpText);
                    else
                        ok = Fail(ETypes::Value);
                },
                true);
            // read covers the range itself and ok its cells; either one fails the join.
            if (!read || !ok)
                return false;
        } else {
            if (!ChildToVal(child, tmpText))
                return Fail(ETypes::Value);
            item(tmpText);
        }
    }
    return true;
}

// ---- Text to number ----

bool DashEval::VALUE(int node, double& out)
{
    // Tries the cheapest reading first: a value that is already a number, then text holding a
    // plain number, then formatted text through the decoder.
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty())
        return Fail(ETypes::Value);
    long asLong = 0;
    const int kind = CastConvertNumChild(children[0], asLong, out);
    if (kind == KindLong || kind == KindDouble)
        return true;
    // Passes the argument's own error on. Without this test it would go on to the text reading
    // below.
    if (kind == KindError)
        return Fail(static_cast<int>(asLong));
    if (!ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    // A cell's text that is a plain number is that number.
    if (ConvertStringToNum(tmpText, asLong, out) != -1)
        return true;
    // Reached only when the text is not a plain number. The decoder is given the environment's
    // clock and, through GetDMode, its locale, so the reading of the same text can depend on both.
    FormatDecoder decoder(environment->WallClock());
    std::string value, format;
    if (!decoder.Decode(tmpText, FormatDecoder::GetDMode(environment->Locale()), value, format))
        return Fail(ETypes::Value);
    // The decoder returns the number as text, so it is converted once more; -1 means the
    // conversion failed. The format it also returns is not needed for a number.
    return ConvertStringToNum(value, asLong, out) != -1 || Fail(ETypes::Value);
}

// Registers each body under its formula name. Integer, Number and Text must match the type of the
// body's out parameter: long, double or std::string.
void AddTextBodies(BodyList& list)
{
    list.Integer("CODE", &DashEval::CODE);
    list.Integer("LEN", &DashEval::LEN);
    list.Integer("FIND", &DashEval::FIND);
    list.Integer("SEARCH", &DashEval::SEARCH);
    list.Number("VALUE", &DashEval::VALUE);
    list.Text("LOWER", &DashEval::LOWER);
    list.Text("UPPER", &DashEval::UPPER);
    list.Text("PROPER", &DashEval::PROPER);
    list.Text("CLEAN", &DashEval::CLEAN);
    list.Text("TRIM", &DashEval::TRIM);
    // EXACT and ISEMAIL are registered as text bodies because they write the words TRUE and FALSE,
    // not a number.
    list.Text("EXACT", &DashEval::EXACT);
    list.Text("ISEMAIL", &DashEval::ISEMAIL);
    list.Text("LEFT", &DashEval::LEFT);
    list.Text("RIGHT", &DashEval::RIGHT);
    list.Text("MID", &DashEval::MID);
    list.Text("REPLACE", &DashEval::REPLACE);
    list.Text("SUBSTITUTE", &DashEval::SUBSTITUTE);
    list.Text("REPT", &DashEval::REPT);
    list.Text("FIXED", &DashEval::FIXED);
    list.Text("DOLLAR", &DashEval::DOLLAR);
    list.Text("TEXTJOIN", &DashEval::TEXTJOIN);
}

} // namespace DASHEVAL
