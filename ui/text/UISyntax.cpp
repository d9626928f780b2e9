// The Python tokenizer.
#include "ui/text/UISyntax.h"

#include <array>
#include <string_view>

namespace UILib {

namespace {

// ---- Python words ----

struct WordRow {
    std::vector<std::string_view> keywords;
    std::vector<std::string_view> builtins;
};

// Rows by first letter a to z; a letter without words has two empty lists.
const std::array<WordRow, 26>& WordRows()
{
    static const std::array<WordRow, 26> rows = [] {
        std::array<WordRow, 26> r;
        auto set = [&r](char letter, std::vector<std::string_view> keywords, std::vector<std::string_view> builtins) {
            r[size_t(letter - 'a')] = WordRow{std::move(keywords), std::move(builtins)};
        };
        set('a', {"as", "assert", "and"}, {});
        set('b', {"break"}, {"bool", "bytearray", "bytes", "basestring", "buffer"});
        set('c', {"class", "continue"}, {"classmethod", "complex"});
        set('d', {"def", "del"}, {"dict"});
        set('e', {"elif", "else", "except", "exec"}, {"enumerate"});
        set('f', {"finally", "for", "from"}, {"filter", "float", "frozenset", "file"});
        set('g', {"global"}, {});
        set('i', {"if", "import", "in", "is"}, {"int"});
        set('l', {"lambda"}, {"list", "long"});
        set('m', {}, {"map", "memoryview"});
        set('n', {"nonlocal", "not"}, {});
        set('o', {"or"}, {"object", "open"});
        set('p', {"pass"}, {"property", "print"});
        set('r', {"raise", "return"}, {"range", "reversed"});
        set('s', {}, {"set", "slice", "staticmethod", "str", "super"});
        set('t', {"try"}, {"tuple", "type"});
        set('u', {}, {"unicode"});
        set('w', {"while", "with"}, {});
        set('x', {}, {"xrange"});
        set('y', {"yield"}, {});
        set('z', {}, {"zip"});
        return r;
    }();
    return rows;
}

// True when word is in list; scratch becomes the list.
bool MatchRow(const std::vector<std::string_view>& list, std::string_view word, std::vector<std::string>& scratch)
{
    scratch.assign(list.begin(), list.end());
    for (const std::string& candidate : scratch)
        if (candidate == word)
            return true;
    return false;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

} // namespace

void CastKT(int& tokenClass, std::vector<int>& token, std::vector<CharCell>& cells, std::vector<std::string>& scratch,
            std::string& text)
{
    const CharCell& first = cells[size_t(token.front())];
    // substr reports a cell past the end of the text with std::out_of_range.
    const std::string word = text.substr(size_t(first.index), token.size());
    if (first.ch < 'a' || first.ch > 'z')
        return;
    const WordRow& row = WordRows()[size_t(first.ch - 'a')];
    if (!row.keywords.empty() && MatchRow(row.keywords, word, scratch)) {
        tokenClass = UISyntaxKeyword;
        return;
    }
    if (!row.builtins.empty() && MatchRow(row.builtins, word, scratch))
        tokenClass = UISyntaxType;
}

void ParsePythonSyntax(std::vector<CharCell>& cells, std::string& text, int)
{
    const int n = int(cells.size());
    if (n == 0)
        return;

    // Operator and delimiter characters with their strength; 0 = not one.
    std::array<int, 256> strength{};
    for (const auto& [c, s] : {std::pair{'(', 100}, {'{', 100}, {'[', 100}, {',', 95}, {'+', 90}, {'^', 80},
                               {'-', 90}, {'*', 70}, {'/', 70}, {'<', 30}, {'=', 30}, {'>', 30}, {'&', 20},
                               {'%', 10}, {')', 5}, {'}', 5}, {']', 5}, {'!', 62}, {'|', 38}, {'~', 26},
                               {'@', 26}, {':', 26}})
        strength[static_cast<unsigned char>(c)] = s;
    auto isOperator = [&strength](char c) { return strength[static_cast<unsigned char>(c)] > 0; };
    auto ch = [&cells](int p) { return cells[size_t(p)].ch; };

    std::vector<int> token;
    std::vector<std::string> scratch;
    int tokenClass = UISyntaxUncast;
    int dots = 0;

    auto endToken = [&] {
        if (!token.empty()) {
            CastKT(tokenClass, token, cells, scratch, text);
            for (const int p : token)
                cells[size_t(p)].color = tokenClass;
            token.clear();
        }
        tokenClass = UISyntaxUncast;
    };
    // Ends the pending token, then makes cells first..last one token of the class.
    auto emit = [&](int first, int last, int cls) {
        endToken();
        for (int p = first; p <= last; ++p)
            token.push_back(p);
        tokenClass = cls;
        endToken();
    };

    for (int p = 0; p < n; ++p) {
        const char c = ch(p);
        if (c == '-') {
            int q = p - 1;
            while (q >= 0 && (ch(q) == ' ' || ch(q) == '\t'))
                --q;
            if (p == 0 || (q >= 0 && isOperator(ch(q)))) {
                tokenClass = UISyntaxFloat;
                dots = 0;
                token.push_back(p);
            } else {
                emit(p, p, UISyntaxOperator);
            }
        } else if (c == ':') {
            endToken();
            token.push_back(p);
        } else if (isOperator(c)) {
            int last = p;
            if (p + 1 < n && ((c == '<' && (ch(p + 1) == '=' || ch(p + 1) == '>')) || (c == '>' && ch(p + 1) == '=')))
                last = p + 1;
            const bool delimiter = c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
            emit(p, last, delimiter ? UISyntaxDelimiter : UISyntaxOperator);
            p = last;
        } else if (c == ' ' || c == '\t' || IsLineEnd(c)) {
            endToken();
        } else if (c == '#') {
            int last = p;
            while (last + 1 < n && !IsLineEnd(ch(last)))
                ++last;
            emit(p, last, UISyntaxComment);
            // A line feed after a closing carriage return is a line end of its
            // own and keeps its colour; any other byte there starts a token.
            p = last;
        } else if (c == '\'' || c == '"') {
            const int cls = c == '\'' ? UISyntaxSingleQuote : UISyntaxDoubleQuote;
            int last = n - 1;
            if (p + 4 < n && ch(p + 1) == c && ch(p + 2) == c) {
                // A closing run needs two characters after it; a run nearer the end is content.
                for (int j = p + 3; j + 4 < n; ++j) {
                    if (ch(j) == c && ch(j + 1) == c && ch(j + 2) == c) {
                        last = j + 2;
                        break;
                    }
                }
            } else {
                for (int k = p + 1; k < n; ++k) {
                    if (ch(k) == c) {
                        last = k;
                        break;
                    }
                    if (IsLineEnd(ch(k))) {
                        last = k - 1;
                        break;
                    }
                }
            }
            emit(p, last, cls);
            p = last;
        } else {
            const bool digit = c >= '0' && c <= '9';
            if (tokenClass == UISyntaxUncast) {
                tokenClass = digit ? UISyntaxInt : c == '.' ? UISyntaxFloat : UISyntaxUnquoted;
                if (c == '.')
                    dots = 1;
            } else if (tokenClass == UISyntaxInt) {
                if (c == '.') {
                    tokenClass = UISyntaxFloat;
                    dots = 1;
                } else if (!digit) {
                    tokenClass = UISyntaxUnquoted;
                }
            } else if (tokenClass == UISyntaxFloat) {
                if (c == '.') {
                    if (++dots > 1)
                        tokenClass = UISyntaxUnquoted;
                } else if (!digit) {
                    tokenClass = UISyntaxUnquoted;
                }
            }
            token.push_back(p);
        }
    }
    endToken();
}

} // namespace UILib
