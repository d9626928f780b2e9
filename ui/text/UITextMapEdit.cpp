// UITextMap editing: carets and selections, insertion and removal, code-mode
// indentation and pairing, recorded undo and redo steps and their replay, search.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ui/context/UIClock.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

// A line break is not a blank, so the scans over blanks in TabIndent and WordStep stop at the end
// of a line.
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

} // namespace

// ---- Recording ----

void UITextMap::BeginRecord()
{
    // Recording does not nest: starting a record throws away whatever is pending. Methods that
    // build on others, such as InsertOrReplace on RemoveSelectionFromText, therefore start their
    // own record only after the inner one has ended.
    if (!recordActions)
        return;
    pendingDo = ActionData{};
    pendingUndo = ActionData{};
    // The undo step keeps the selections from before the edit; EndRecord gives the redo step those
    // from after it.
    pendingUndo.selections = selections;
}

void UITextMap::EndRecord()
{
    if (!recordActions)
        return;
    pendingDo.selections = selections;
    // Both lists grow together, so an undo step and its redo step have the same index as long as
    // the owner trims them alike. One InsertOrReplace with text pushes three pairs: the removal,
    // the insertion and the caret placement.
    doActions.push_back(std::move(pendingDo));
    undoActions.push_back(std::move(pendingUndo));
    pendingDo = ActionData{};
    pendingUndo = ActionData{};
}

// Erases [s, e) and records it, but moves no selection and lays nothing out. The caller shifts its
// own positions and calls RelayoutEdited when all its edits are done.
void UITextMap::EraseChars(int s, int e)
{
    if (s >= e)
        return;
    const auto first = chars.begin() + s;
    const auto last = chars.begin() + e;
    if (recordActions) {
        pendingDo.actions.push_back({s, e, {}});
        // The erased characters are copied before the erase below, with their styles. An end of -1
        // marks an insertion: erasing [3, 5) records the redo {3, 5} and the undo {3, -1, two
        // characters}.
        pendingUndo.actions.push_back({s, -1, std::vector<CharData>(first, last)});
    }
    chars.erase(first, last);
    NoteEdit(s, e - s, 0);
}

// Counterpart of EraseChars with the same duties for the caller. Its undo is an erase of the range
// the text takes up: three characters put in at 4 are undone by erasing [4, 7).
void UITextMap::InsertChars(int at, const std::vector<CharData>& text)
{
    if (text.empty())
        return;
    if (recordActions) {
        pendingDo.actions.push_back({at, -1, text});
        pendingUndo.actions.push_back({at, at + int(text.size()), {}});
    }
    chars.insert(chars.begin() + at, text.begin(), text.end());
    NoteEdit(at, 0, int(text.size()));
}

std::vector<UITextMap::CharData> UITextMap::MakeChars(const std::string& text) const
{
    std::vector<CharData> out(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out[i].ch = static_cast<uint8_t>(text[i]);
        out[i].style = -1; // the style of the character before; code maps restyle anyway
    }
    return out;
}

// Selections may lie beyond the characters after Set with characters; the
// edits read and erase at their indexes, so bring them inside first.
void UITextMap::ClampSelections()
{
    SelectionData::maxI = int(chars.size()) - 1;
    const int top = std::max(0, SelectionData::maxI);
    for (SelectionData& selectionData : selections) {
        selectionData.anchor = std::clamp(selectionData.anchor, 0, top);
        selectionData.start = std::clamp(selectionData.start, 0, top);
        // The end is clamped last and against the new start, which keeps start <= end even for a
        // selection that lay wholly beyond the text.
        selectionData.end = std::clamp(selectionData.end, selectionData.start, top);
    }
}

// ---- Carets and selections ----

void UITextMap::SetCarets(const std::vector<int>& carets)
{
    SelectionData::maxI = int(chars.size()) - 1;
    // The caret placement is a recorded step without character actions, so replaying it only
    // restores selections.
    BeginRecord();
    selections.clear();
    selections.reserve(carets.size());
    for (int c : carets) {
        c = std::clamp(c, 0, std::max(0, SelectionData::maxI));
        selections.push_back({c, c, c, true});
    }
    if (focused && !selections.empty())
        ShiftOffsetToChar(selections.back().Caret());
    blinkStart = UINow();
    EndRecord();
}

// Each pair is (anchor, caret) in either order: (7, 3) becomes the range [3, 7) with the caret at
// its start, (3, 7) the same range with the caret at its end.
void UITextMap::SetSelection(const std::vector<std::pair<int, int>>& pairs)
{
    SelectionData::maxI = int(chars.size()) - 1;
    BeginRecord();
    selections.clear();
    selections.reserve(pairs.size());
    const int top = std::max(0, SelectionData::maxI);
    for (auto [a, c] : pairs) {
        a = std::clamp(a, 0, top);
        c = std::clamp(c, 0, top);
        selections.push_back({a, std::min(a, c), std::max(a, c), a < c});
    }
    if (focused && !selections.empty())
        ShiftOffsetToChar(selections.back().Caret());
    blinkStart = UINow();
    EndRecord();
}

void UITextMap::SetCaretFromPos(glm::vec2 p) { SetCarets({std::max(0, GetActiveChar(p))}); }

// Line numbers come from the last layout, so this must run before characters are edited. The line
// holding the end index counts too, even when a selection ends right at that line's first
// character.
std::vector<int> UITextMap::GetSelectedLines() const
{
    std::vector<int> out;
    const int top = int(chars.size()) - 1;
    for (const SelectionData& selectionData : selections) {
        const int a = LineOf(std::clamp(selectionData.start, 0, top));
        const int b = LineOf(std::clamp(selectionData.end, 0, top));
        for (int l = a; l <= b; ++l)
            out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    // Selections that share a line would list it twice; TabIndent would then shift that line
    // twice.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- Edits ----

std::vector<int> UITextMap::RemoveSelectionFromText()
{
    // Erases each non-empty selection and returns the caret positions that remain. The entries of
    // selections are not collapsed here and no layout is done: InsertOrReplace and NestNewline
    // pass the result on to SetCarets and then call RelayoutEdited.
    ClampSelections();
    BeginRecord();
    std::vector<int> result;
    result.reserve(selections.size());
    for (size_t i = 0; i < selections.size(); ++i) {
        const int s = selections[i].start;
        const int e = selections[i].end;
        if (s >= e) {
            result.push_back(s);
            continue;
        }
        const int n = e - s;
        // Moves a position for the erase of [s, e): one behind the range goes left by n, one
        // inside it lands on s, one at or before s stays. Erasing [4, 10) turns 12 into 6, 7 into
        // 4 and leaves 3.
        auto pull = [&](int& v) {
            if (v > s)
                v = std::max(s, v - n);
        };
        for (size_t j = i + 1; j < selections.size(); ++j) {
            pull(selections[j].anchor);
            pull(selections[j].start);
            pull(selections[j].end);
        }
        // Carets already collected need the same shift, because the selections are not required to
        // be in ascending order.
        for (int& r : result)
            pull(r);
        result.push_back(s);
        EraseChars(s, e);
    }
    // Selections that collapse onto one place must give one caret, or the text would be inserted
    // there twice. The last occurrence is kept, so the primary caret stays last: {5, 8, 5} becomes
    // {8, 5}.
    std::vector<int> unique;
    unique.reserve(result.size());
    for (size_t i = 0; i < result.size(); ++i)
        if (std::find(result.begin() + std::ptrdiff_t(i) + 1, result.end(), result[i]) == result.end())
            unique.push_back(result[i]);
    changed = 1;
    EndRecord();
    return unique;
}

void UITextMap::InsertOrReplace(const std::string& text)
{
    std::vector<int> carets = RemoveSelectionFromText();
    // Empty text makes this a plain deletion of the selections.
    if (text.empty()) {
        SetCarets(carets);
        RelayoutEdited();
        changed = 1;
        return;
    }
    BeginRecord();
    const std::vector<CharData> inserted = MakeChars(text);
    // Room for all copies is reserved at once, rounded up to a multiple of 1024: a need of 3000
    // reserves 3072.
    const size_t needed = chars.size() + inserted.size() * carets.size();
    if (needed > chars.capacity())
        chars.reserve((needed + 1023) / 1024 * 1024);
    const int len = int(text.size());
    for (size_t i = 0; i < carets.size(); ++i) {
        // The last place to insert is right before the end sentinel, which must remain the last
        // element.
        const int p = std::min(carets[i], int(chars.size()) - 1);
        InsertChars(p, inserted);
        // Carets behind the insertion move by its length, whatever their order. With carets {2, 5}
        // and two bytes of text, the first insertion at 2 turns 5 into 7, the second goes in at 7,
        // and the carets end as {4, 9}.
        for (int& c : carets)
            if (c > p)
                c += len;
        carets[i] = p + len;
    }
    EndRecord();
    SetCarets(carets);
    RelayoutEdited();
    changed = 1;
}

void UITextMap::MultiInsertOrReplace(std::vector<std::tuple<int, int, std::string>>& edits)
{
    if (edits.empty())
        return;
    // The positions of the edits all refer to the text before the call. Sorting by start lets each
    // applied edit correct only those after it. For (2, 4, "x") and (6, 6, "yz"), the erase turns
    // 6 into 4 and the insertion makes it 5, the place of the same character.
    std::sort(edits.begin(), edits.end());
    ClampSelections();
    BeginRecord();
    for (size_t i = 0; i < edits.size(); ++i) {
        const int top = int(chars.size()) - 1;
        int s = std::clamp(std::get<0>(edits[i]), 0, top);
        const int e = std::clamp(std::get<1>(edits[i]), 0, top);
        const std::string& t = std::get<2>(edits[i]);
        if (s < e) {
            const int n = e - s;
            auto pull = [&](int& v) {
                if (v > s)
                    v = std::max(s, v - n);
            };
            for (size_t j = i + 1; j < edits.size(); ++j) {
                pull(std::get<0>(edits[j]));
                pull(std::get<1>(edits[j]));
            }
            for (SelectionData& sel : selections) {
                pull(sel.anchor);
                pull(sel.start);
                pull(sel.end);
            }
            EraseChars(s, e);
        }
        if (!t.empty()) {
            const int m = int(t.size());
            const int p = std::min(s, int(chars.size()) - 1);
            InsertChars(p, MakeChars(t));
            for (size_t j = i + 1; j < edits.size(); ++j) {
                if (std::get<0>(edits[j]) > p)
                    std::get<0>(edits[j]) += m;
                if (std::get<1>(edits[j]) > p)
                    std::get<1>(edits[j]) += m;
            }
            for (SelectionData& sel : selections) {
                // A bare caret at the insertion point moves behind the new text, as after typing.
                // A range moves only its bounds behind that point, so [3, 6) becomes [3, 8) when
                // two characters go in at 3.
                if (sel.start == sel.end) {
                    if (sel.start >= p) {
                        sel.start += m;
                        sel.end += m;
                        sel.anchor += m;
                    } else if (sel.anchor > p) {
                        sel.anchor += m;
                    }
                } else {
                    for (int* v : {&sel.anchor, &sel.start, &sel.end})
                        if (*v > p)
                            *v += m;
                }
            }
        }
    }
    EndRecord();
    RelayoutEdited();
    changed = 1;
}

void UITextMap::NestNewline()
{
    std::vector<int> carets = RemoveSelectionFromText();
    BeginRecord();
    for (size_t i = 0; i < carets.size(); ++i) {
        const int p = std::min(carets[i], int(chars.size()) - 1);
        std::string text = "\n";
        if (p > 0) {
            std::string blanks; // collected backwards
            bool nest = false;
            bool decided = false;
            // Walks back from the caret to the start of the line. The first non-blank met is the
            // last one before the caret and alone decides the nesting, so blanks after an opening
            // character do not matter. Each non-blank clears the collected blanks, which leaves
            // just the line's indentation. With '{' in nestChars, a break at the end of "\tif {"
            // inserts a newline and two tabs.
            for (int k = p - 1; k >= 0 && chars[size_t(k)].ch != '\n'; --k) {
                const uint8_t c = chars[size_t(k)].ch;
                if (IsBlank(c)) {
                    blanks.push_back(char(c));
                    continue;
                }
                if (!decided) {
                    decided = true;
                    nest = std::find(nestChars.begin(), nestChars.end(), char(c)) != nestChars.end();
                }
                blanks.clear();
            }
            text.append(blanks.rbegin(), blanks.rend());
            if (nest)
                text.push_back('\t');
        }
        InsertChars(p, MakeChars(text));
        // The text differs from caret to caret, so the other carets are shifted by this caret's
        // own length.
        const int len = int(text.size());
        for (int& c : carets)
            if (c > p)
                c += len;
        carets[i] = p + len;
    }
    EndRecord();
    SetCarets(carets);
    RelayoutEdited();
    changed = 1;
}

void UITextMap::TabIndent(bool indent)
{
    ClampSelections();
    BeginRecord();
    std::vector<int> firsts;
    for (int l : GetSelectedLines()) {
        const int f = lines[size_t(l)].first;
        // Wrapping splits one text line into several laid-out lines; only a line that follows a
        // line break is indented, so no tabs land in the middle of wrapped text.
        if (l == 0 || (f > 0 && chars[size_t(f - 1)].ch == '\n'))
            firsts.push_back(f);
    }
    // The first indexes were taken before any edit and ascend, so the sum of the length changes so
    // far corrects the next one.
    int shift = 0;
    for (int f0 : firsts) {
        const int f = f0 + shift;
        int spaces = 0, tabs = 0;
        for (size_t k = size_t(f); k + 1 < chars.size() && IsBlank(chars[k].ch); ++k)
            (chars[k].ch == ' ' ? spaces : tabs) += 1;
        const int h = spaces + 4 * tabs;
        // A tab counts as four columns and the new indentation is tabs only. Six spaces become two
        // tabs when indenting (6 / 4 + 1) and one when unindenting (9 / 4 - 1); a line without
        // indentation stays at zero when unindenting.
        const int level = std::max(0, indent ? h / 4 + 1 : (h + 3) / 4 - 1);
        EraseChars(f, f + spaces + tabs);
        if (level > 0)
            InsertChars(f, MakeChars(std::string(size_t(level), '\t')));
        const int g = level - (spaces + tabs);
        shift += g;
        const int top = int(chars.size()) - 1;
        for (SelectionData& selectionData : selections)
            for (int* v : {&selectionData.anchor, &selectionData.start, &selectionData.end})
                if (*v > f)
                    *v = std::min(top, std::max(f, *v + g));
    }
    EndRecord();
    RelayoutEdited();
    changed = 1;
}

// Wraps every (non-empty) selection in open ... close; carets end after close.
void UITextMap::WrapSelections(const std::string& open, const std::string& close)
{
    // All replacement texts are read before the first edit, while the selection indexes still
    // match the characters.
    std::vector<std::tuple<int, int, std::string>> edits;
    std::vector<int> ends;
    for (const SelectionData& selectionData : selections) {
        std::string t = open;
        for (int k = selectionData.start; k < selectionData.end; ++k)
            if (chars[size_t(k)].textIndex != -1)
                t.push_back(char(chars[size_t(k)].ch));
        t += close;
        edits.emplace_back(selectionData.start, selectionData.end, std::move(t));
        ends.push_back(selectionData.end);
    }
    SetCarets(ends);
    // Erasing pulls each caret back to the start of its selection, and inserting moves it behind
    // the new text. Quoting [2, 5) takes the caret from 5 to 2 and then to 7.
    MultiInsertOrReplace(edits);
    ends.clear();
    for (const SelectionData& s : selections)
        ends.push_back(s.end);
    SetCarets(ends);
}

// Typing a pairing character: with no selections the character is inserted
// and false returned; otherwise tells whether carets and selections are present.
bool UITextMap::SelectionKinds(const std::string& typed, bool& anyCaret, bool& anySel)
{
    ClampSelections();
    if (selections.empty()) {
        InsertOrReplace(typed);
        return false;
    }
    for (const SelectionData& selectionData : selections)
        (selectionData.start == selectionData.end ? anyCaret : anySel) = true;
    return true;
}

// Inserts text at every caret, then moves each caret by its own step.
void UITextMap::InsertStepping(const std::string& text, const std::vector<int>& steps)
{
    InsertOrReplace(text);
    std::vector<int> carets;
    // Steps are matched to carets by position in the list. With empty text nothing is inserted and
    // a step of 1 just passes over the character already there.
    for (size_t i = 0; i < selections.size() && i < steps.size(); ++i)
        carets.push_back(selections[i].end + steps[i]);
    SetCarets(carets);
}

void UITextMap::QuoteSelection(char q)
{
    const std::string one(1, q);
    bool anyCaret = false, anySel = false;
    if (!SelectionKinds(one, anyCaret, anySel))
        return;
    if (anySel) {
        // Carets mixed with ranges get the plain character everywhere; wrapping is done only when
        // all selections are ranges.
        if (anyCaret)
            InsertOrReplace(one);
        else
            WrapSelections(one, one);
        return;
    }
    // The single quote is never paired or stepped over.
    if (q == '\'') {
        InsertOrReplace(one);
        return;
    }
    // Several carets share one inserted text: the decision of the primary caret chooses it.
    std::string text = one;
    std::vector<int> steps;
    const uint8_t uq = static_cast<uint8_t>(q);
    for (const SelectionData& selectionData : selections) {
        const int f = selectionData.end;
        const LineData& line = lines[size_t(LineOf(f))];
        const int lineEnd = line.first + line.count;
        int before = 0, after = 0;
        for (int k = line.first; k < f; ++k)
            before += chars[size_t(k)].ch == uq;
        for (int k = f; k < lineEnd; ++k)
            after += chars[size_t(k)].ch == uq;
        const bool atQuote = chars[size_t(f)].ch == uq;
        const bool afterQuote = f > 0 && chars[size_t(f - 1)].ch == uq;
        std::string t = one;
        int step = 0;
        // An odd number of quotes before the caret on its laid-out line means that it stands
        // inside a string. At the closing quote typing only steps over it. Between two others, as
        // in "ab|cd", a pair goes in and splits the string into "ab" and "cd" with the caret
        // between them. Otherwise one quote is inserted.
        if (before % 2 == 1) {
            if (atQuote) {
                t.clear();
                step = 1;
            } else if (!afterQuote && after % 2 == 1) {
                t = one + one;
                step = -1;
            }
        } else if (!atQuote && !afterQuote) {
            t = one + one;
            step = -1;
        }
        text = t;
        steps.push_back(step);
    }
    InsertStepping(text, steps);
}

void UITextMap::BracketSelection(char b)
{
    const std::string one(1, b);
    bool anyCaret = false, anySel = false;
    if (!SelectionKinds(one, anyCaret, anySel))
        return;
    const char* openers = "([{";
    const char* closers = ")]}";
    // strchr also finds the terminating zero, so a zero character must be ruled out separately.
    // The two strings run in parallel: the offset in one picks the partner in the other.
    if (const char* o = std::strchr(openers, b); o && b) {
        const std::string close(1, closers[o - openers]);
        if (anySel && anyCaret) {
            InsertOrReplace(one);
        } else if (anySel) {
            WrapSelections(one, close);
        } else {
            InsertOrReplace(one + close);
            std::vector<int> carets;
            for (const SelectionData& selectionData : selections)
                carets.push_back(selectionData.end - 1);
            SetCarets(carets);
        }
        return;
    }
    const char* c = b ? std::strchr(closers, b) : nullptr;
    if (!c || anySel) {
        InsertOrReplace(one);
        return;
    }
    const uint8_t opener = static_cast<uint8_t>(openers[c - closers]);
    const uint8_t closer = static_cast<uint8_t>(b);
    std::string text = one;
    std::vector<int> steps;
    for (const SelectionData& s : selections) {
        const int f = s.end;
        const int first = lines[size_t(LineOf(f))].first;
        int step = 0;
        std::string t = one;
        if (chars[size_t(f)].ch == closer && f != first) {
            int opens = 0, closes = 0;
            for (int k = f - 1; k >= first; --k) {
                opens += chars[size_t(k)].ch == opener;
                closes += chars[size_t(k)].ch == closer;
            }
            // The closer is stepped over only if it closes something opened earlier on this line.
            // In "f(a|)" one opener stands against no closer, so the caret just moves on; in
            // "(a)|)" the counts are equal and another closer is inserted.
            if (opens > closes) {
                t.clear();
                step = 1;
            }
        }
        text = t;
        steps.push_back(step);
    }
    InsertStepping(text, steps);
}

// ---- Replay ----

void UITextMap::ApplyActions(const ActionData& step, bool reverse)
{
    selections = step.selections;
    const size_t n = step.actions.size();
    for (size_t k = 0; k < n; ++k) {
        // Undo runs the actions last to first, because each one's indexes hold for the text its
        // predecessors left. After inserting two characters at 2 and then one at 7, [7, 8) must be
        // erased before [2, 4), or it would hit a different character.
        const ActionData::Action& action = step.actions[reverse ? n - 1 - k : k];
        if (action.start < 0)
            continue;
        const int count = int(chars.size());
        if (action.start < action.end) {
            if (action.end <= count) {
                // The characters are changed directly, not through EraseChars and InsertChars, so
                // a replay records no new steps. An action that does not fit the current text is
                // skipped.
                chars.erase(chars.begin() + action.start, chars.begin() + action.end);
                NoteEdit(action.start, action.end - action.start, 0);
            }
        } else if (action.start <= count && !action.chars.empty()) {
            chars.insert(chars.begin() + action.start, action.chars.begin(), action.chars.end());
            NoteEdit(action.start, 0, int(action.chars.size()));
        }
    }
    RelayoutEdited();
    const int top = SelectionData::maxI;
    for (SelectionData& selectionData : selections)
        for (int* v : {&selectionData.anchor, &selectionData.start, &selectionData.end})
            if (*v > top)
                *v = top;
}

void UITextMap::ExecuteDoActions(const std::vector<ActionData>& list)
{
    for (const ActionData& step : list)
        ApplyActions(step, false);
}

void UITextMap::ExecuteUndoActions(const std::vector<ActionData>& list)
{
    // The newest step is undone first; the list is expected oldest first, as EndRecord appends it.
    for (size_t i = list.size(); i-- > 0;)
        ApplyActions(list[i], true);
}

// ---- Search and word steps ----

std::vector<std::pair<int, int>> UITextMap::GetMatches(const std::string& term, bool matchCase, int from,
                                                      int to) const
{
    std::vector<std::pair<int, int>> out;
    if (term.empty() || chars.empty())
        return out;
    const int sentinel = int(chars.size()) - 1;
    int lo = 0, hi = sentinel;
    if (from >= 0 || to >= 0) {
        // The search starts one term length before the range to catch a match that reaches into
        // it. With from 10 and a term of three bytes it starts at 7, so a match that ends right at
        // 10 is returned too. With both bounds negative the whole text is searched.
        lo = std::max(0, std::min(from, to) - int(term.size()));
        hi = std::max(from, to);
        if (hi > int(chars.size()))
            hi = sentinel;
        hi = std::min(hi, sentinel);
    }
    auto same = [&](uint8_t a, char b) {
        // Case is folded byte by byte; the cast is needed because tolower is undefined for
        // negative values other than EOF.
        return matchCase ? a == static_cast<uint8_t>(b)
                         : std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
    };
    int i = lo;
    while (i < hi) {
        if (!same(chars[size_t(i)].ch, term[0])) {
            ++i;
            continue;
        }
        size_t t = 0;
        int k = i;
        while (k < hi && t < term.size()) {
            // Characters with a textIndex of -1 are passed over inside a match, so a returned
            // range can be longer than the term.
            if (chars[size_t(k)].textIndex == -1 && k != sentinel) {
                ++k;
                continue;
            }
            if (!same(chars[size_t(k)].ch, term[t]))
                break;
            ++t;
            ++k;
        }
        if (t == term.size()) {
            out.emplace_back(i, k);
            // Matches do not overlap: "aa" is found once in "aaa". After a failed try the search
            // moves by one only, so "aab" is still found in "aaab".
            i = k;
        } else {
            ++i;
        }
    }
    return out;
}

int UITextMap::WordStep(int index, bool forward) const
{
    const int top = int(chars.size()) - 1;
    index = std::clamp(index, 0, std::max(0, top));
    auto ch = [&](int k) { return chars[size_t(k)].ch; };
    int result;
    if (forward) {
        int k = index;
        if (IsBlank(ch(k)))
            while (k < top && IsBlank(ch(k)))
                ++k;
        // Lands on the next delimiter, or on the end sentinel if there is none. With the space as
        // a delimiter, "foo bar" steps from 0 to 3; from 3 the blank is skipped first and the step
        // goes to 7.
        result = top;
        for (int j = k + 1; j <= top; ++j)
            if (IsDelimiter(char(ch(j)))) {
                result = j;
                break;
            }
    } else {
        int q = index;
        if (IsBlank(ch(q)))
            while (q > 0 && IsBlank(ch(q - 1)))
                --q;
        // Goes back at least one character, then on to the start of the word. In "foo bar" 6 leads
        // to 4, and 4 to 0, because the space before it is stepped over first. At index 0, k is -1
        // and the result is raised to 0.
        int k = q - 1;
        while (k > 0 && !IsDelimiter(char(ch(k - 1))))
            --k;
        result = std::max(k, 0);
    }
    // Bytes of a character beyond ASCII count as delimiters: the step must
    // still land between characters.
    return SnapToChar(std::clamp(result, 0, std::max(0, top)), forward);
}

} // namespace UILib
