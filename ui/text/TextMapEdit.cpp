// Applying a flagged TextMap edit: the line commands (indent, unindent,
// comment toggle, Python newline), the new text and the moved selections.
#include <algorithm>
#include <map>

#include "ui/text/TextMap.h"

namespace UILib {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Drops one indentation step at line start st: a tab, or up to four spaces
// where a tab after one to three spaces ends the run. Near the end of the
// text fewer bytes are looked at.
void Unindent(TextMap& m, int st)
{
    const int n = int(m.chars.size()) - 1;
    const int fromEnd = n - st + 1; // the end cell counts as the first
    const int most = fromEnd >= 6 ? 4 : fromEnd == 5 ? 3 : fromEnd == 4 ? 2 : 1;
    auto ch = [&](int k) { return k < n ? m.chars[size_t(k)].ch : char(0); };
    int k = 0;
    if (ch(st) == '\t') {
        k = 1;
    } else {
        while (k < most && ch(st + k) == ' ')
            ++k;
        if (k >= 1 && k < most && ch(st + k) == '\t')
            ++k;
    }
    for (int j = st; j < st + k && j < n; ++j)
        m.chars[size_t(j)].dropped = 1;
}

void ToggleComment(TextMap& m, const std::list<int>& starts, std::string& typed)
{
    const int n = int(m.chars.size()) - 1;
    std::vector<int> firsts;
    bool allCommented = true;
    for (int st : starts) {
        int k = std::clamp(st, 0, n);
        while (k < n && Blank(m.chars[size_t(k)].ch))
            ++k;
        firsts.push_back(k);
        allCommented = allCommented && m.chars[size_t(k)].ch == '#';
    }
    if (!allCommented) {
        for (int k : firsts)
            m.chars[size_t(k)].insertPoint = 1;
        typed = "# ";
        return;
    }
    for (int k : firsts) {
        m.chars[size_t(k)].dropped = 1;
        if (k < n - 2 && m.chars[size_t(k) + 1].ch == ' ')
            m.chars[size_t(k) + 1].dropped = 1;
    }
}

const char* const kBlockKeywords[] = {"class", "while", "for", "def", "elif", "else",
                                      "except", "finally", "if", "try", "with"};

} // namespace

std::string UITextFromTM(TextMap& m, std::string& typed, std::string& text, int newlineType)
{
    if (m.chars.empty()) {
        if (text.empty()) {
            const int p = typed.empty() ? 1 : int(typed.size());
            m.selections = {UITextSelection{p, p, p, p, 0, true}};
        }
        return typed.empty() ? text : typed;
    }
    const std::string newline = newlineType == 0 ? "\n" : "\r\n";
    std::map<int, std::string> indents; // old position -> indentation; the first entry stays
    if (m.command > 0) {
        const std::list<int> starts = GetSelectedLineStarts(m);
        const int n = int(m.chars.size()) - 1;
        switch (m.command) {
        case TextMapIndent:
            typed = "\t";
            for (int st : starts)
                m.chars[size_t(std::clamp(st, 0, n))].insertPoint = 1;
            break;
        case TextMapUnindent:
            for (int st : starts)
                if (st >= 0 && st <= n)
                    Unindent(m, st);
            break;
        case TextMapToggleComment: ToggleComment(m, starts, typed); break;
        case TextMapPythonNewline:
            for (const UITextSelection& s : m.selections) {
                int linePos = -1;
                std::string indent = GetPythonIndent(s.caret, m, linePos);
                if (linePos >= 0)
                    indents.emplace(linePos, std::move(indent));
            }
            break;
        default: break;
        }
    }

    std::string out;
    out.reserve(text.size() + typed.size() + 16);
    std::vector<int> newPos(m.chars.size(), 0);
    int pos = 0; // a newline counts as one position; indentation and closing brackets none
    auto self = [&](const CharCell& c) {
        if (c.dropped || c.kind == 2)
            return;
        out += c.kind == 1 ? newline : std::string(1, c.ch);
        pos += 1;
    };
    auto addTyped = [&] {
        out += typed;
        pos += int(typed.size());
    };
    for (size_t i = 0; i < m.chars.size(); ++i) {
        const CharCell& c = m.chars[i];
        newPos[i] = pos;
        if (c.insertPoint == 1) {
            addTyped();
            if (m.command == TextMapPythonNewline) {
                const auto it = indents.find(int(i));
                if (it != indents.end()) {
                    out += it->second;
                    m.caretShift += int(it->second.size());
                }
            }
            self(c);
        } else if (c.insertPoint == 2 || c.insertPoint == 3) {
            self(c);
            addTyped();
            if (c.insertPoint == 3 && typed.size() == 1) {
                const char close = typed[0] == '(' ? ')' : typed[0] == '[' ? ']' : typed[0] == '{' ? '}' : 0;
                if (close)
                    out.push_back(close);
            }
        } else {
            if (!c.dropped && c.kind == 2)
                break;
            self(c);
        }
    }

    if (out.size() == typed.size()) {
        const int p = int(out.size());
        m.selections = {UITextSelection{p, p, p, p, 0, true}};
    } else if (m.command == TextMapIndent || m.command == TextMapUnindent || m.command == TextMapToggleComment) {
        const int last = int(newPos.size()) - 1;
        for (UITextSelection& s : m.selections) {
            const int a = newPos[size_t(std::clamp(s.start, 0, last))];
            const int b = newPos[size_t(std::clamp(s.end, 0, last))];
            s.start = a;
            s.end = b;
            s.caret = s.caretAtEnd ? b : a;
            s.anchor = s.caretAtEnd ? a : b;
        }
    } else {
        const int last = int(newPos.size()) - 1;
        for (UITextSelection& s : m.selections) {
            if (s.start < 0 || s.end < 0) {
                s = UITextSelection{};
                continue;
            }
            s.start = std::min(s.start, last);
            s.end = std::min(s.end, last);
            int v = newPos[size_t(s.end)];
            if (s.pullBack == 1) {
                s.pullBack = 0;
                v -= 1;
            }
            if (typed.empty() || s.start == s.end)
                v += m.caretShift;
            s.anchor = s.caret = s.start = s.end = v;
            s.caretAtEnd = true;
        }
    }
    return out;
}

std::list<int> GetSelectedLineStarts(TextMap& m)
{
    std::list<int> out;
    const int count = int(m.lines.size());
    for (const UITextSelection& s : m.selections) {
        int from = -1;
        for (int i = 0; i < count && from < 0; ++i)
            if (m.lines[size_t(i)][0] <= s.start && s.start <= m.lines[size_t(i)][1])
                from = i;
        if (from < 0)
            continue;
        int to = -1;
        for (int i = from; i < count && to < 0; ++i)
            if (m.lines[size_t(i)][0] <= s.end && s.end <= m.lines[size_t(i)][1])
                to = i;
        for (int i = from; to >= 0 && i <= to; ++i)
            out.push_back(m.lines[size_t(i)][0]);
    }
    out.unique();
    return out;
}

std::string GetPythonIndent(int pos, TextMap& m, int& linePos)
{
    const std::array<int, 2>* line = nullptr;
    for (const auto& l : m.lines)
        if (l[0] <= pos && pos <= l[1]) {
            line = &l;
            break;
        }
    if (!line)
        return {};
    linePos = pos;
    const int first = (*line)[0];
    if (first == (*line)[1] || pos == first)
        return {};
    std::string indent, content;
    const int top = int(m.chars.size());
    for (int k = first; k < pos && k < top; ++k) {
        const char c = m.chars[size_t(k)].ch;
        if (content.empty() && Blank(c))
            indent.push_back(c);
        else
            content.push_back(c);
    }
    if (content.empty())
        return indent;
    const size_t lastAt = content.find_last_not_of(" \t");
    const char lastChar = content[lastAt];
    if (lastChar == '(')
        return indent + "\t";
    if (lastChar == ':') {
        const std::string word = content.substr(0, content.find_first_of(" \t({:"));
        for (const char* k : kBlockKeywords)
            if (word == k)
                return indent + "\t";
    }
    return indent;
}

} // namespace UILib
