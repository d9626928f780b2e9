// The cell editor's function suggestions and the parameter help of the
// function call the caret stands in; both read the function catalogue.
#include "panes/worksheet/CellInput.h"

#include <algorithm>
#include <cctype>

#include "app/user_AppDataIO.h"
#include "formula/kernels/EvalSpec.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/FormulaTokens.h"
#include "sheets/state/CellParts.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

// Drives a suggestion list and a parameter help box, drawn beside whichever text map has the focus
// while a formula is edited. ProcessAutoComplete picks that map and HandleDrawAutocomplete runs
// the frame: first the help, then the list for the word before the caret, then any accepted name.
// AutoCompletePhase carries the list's state: 0 is off, 1 searched, 2 drawn, and 3 accepted and
// waiting to be written into the text. The key handlers only move HighlightedSuggestion or set
// phase 3; the text itself changes in InsertAcceptedSuggestion. AutoCompleteTarget must be set
// before the help or the list is computed, and StopAutoComplete clears it.
constexpr float kAutoRowHeight = 20.0f;
constexpr int kAutoFocusCell = 12;
constexpr int kAutoFocusBar = 8;

// Gives the caret of the first selection, or -1 when the map has none; callers treat that like a
// caret before the text.
int AutoCaretOf(const UILib::UITextMap& map) { return map.selections.empty() ? -1 : map.selections.front().Caret(); }

// Start of the word typed before the caret: letters and dots.
int AutoWordStart(const std::string& text, int caret)
{
    // The caret is clamped to the text, so the backward walk cannot read past its end. In "=A1+SU"
    // with the caret at 6 the walk stops at the "+" and returns 4. Digits end a word too, so right
    // after a digit the result equals the caret and no word is found.
    int s = std::min(caret, static_cast<int>(text.size()));
    // The cast matters: isalpha is undefined for the negative values a plain char can hold with
    // non-ASCII bytes.
    while (s > 0 && (std::isalpha(static_cast<unsigned char>(text[static_cast<size_t>(s - 1)])) ||
                     text[static_cast<size_t>(s - 1)] == '.'))
        --s;
    return s;
}

// A font of the loaded list (the first one for an index past it).
int AutoFont(int index)
{
    // A negative index falls back to 0 as well, like one past the list.
    const int fonts = ImGui::GetIO().Fonts->Fonts.Size;
    return index >= 0 && index < fonts ? index : 0;
}

bool AutoEndsInStar(const std::string& name) { return !name.empty() && name.back() == '*'; }

// Drops the last character whatever it is, so it is called only for labels whose counter marks
// them as ending in a star.
std::string AutoStem(const std::string& name) { return name.substr(0, name.size() - 1); }

} // namespace

std::vector<std::string> StringParamHelper(const DASHEVAL::EvalSpec& spec, int argIndex)
{
    const std::vector<std::string>& P = spec.fixedLabels;
    const std::vector<std::string>& Q = spec.optionalLabels;
    std::vector<std::string> labels;
    // A fixed function gets exactly one label per argument type, empty when the catalogue has
    // none, so a label's place equals its argument's index. argIndex plays no part here.
    if (spec.funcType == DASHEVAL::EvalSpec::Fixed) {
        for (size_t i = 0; i < spec.fixedTypes.size(); ++i)
            labels.push_back(i < P.size() ? P[i] : std::string());
        for (size_t i = 0; i < spec.optionalTypes.size(); ++i)
            labels.push_back("[" + (i < Q.size() ? Q[i] : std::string()) + "]");
        return labels;
    }
    if (P.empty() && Q.empty())
        return labels;
    // Signed counts, because np - 1 must be -1 rather than wrap when there are no fixed labels.
    const long np = static_cast<long>(P.size()), nq = static_cast<long>(Q.size());
    // One counter per label: below 1 the label is shown as it stands, from 1 on it is the number
    // the next repetition gets.
    std::vector<int> pc(P.size()), qc(Q.size());
    bool starred = false;
    for (size_t i = 0; i < P.size(); ++i) {
        pc[i] = AutoEndsInStar(P[i]) ? 1 : -1;
        starred = starred || pc[i] == 1;
    }
    // The index of the last label to write. Including argIndex makes the list grow with the caret:
    // for the single label "number*" and argIndex 3 it becomes 3, then 4 below, giving number1 to
    // [number5] and "...".
    long last = std::max(np - 1, static_cast<long>(argIndex));
    for (long j = 0; j < nq; ++j) {
        const std::string& q = Q[static_cast<size_t>(j)];
        qc[static_cast<size_t>(j)] = AutoEndsInStar(q) ? 1 : -1;
        // Starting such a label at 2 continues the numbering, as the fixed labels have already
        // used 1. It also does not raise last, so repetitions appear only as far as argIndex and
        // the extra step below ask for them.
        starred = starred || AutoEndsInStar(q);
        // A repetition of the fixed parameter at the same distance from the
        // end goes on with its numbering.
        if (AutoEndsInStar(q) && np >= nq && q == P[static_cast<size_t>(j + np - nq)])
            qc[static_cast<size_t>(j)] = 2;
        else if (!q.empty())
            last = std::max(last, np + j);
    }
    // A repeating list shows one more label than is needed so far, as a hint that another argument
    // may follow.
    if (starred)
        ++last;
    for (long k = 0; k <= last; ++k) {
        if (k < np || nq == 0) {
            // Without optional labels the fixed ones repeat in turn, so k wraps around np.
            const size_t i = static_cast<size_t>(np ? k % np : 0);
            if (P.empty())
                break;
            // A reference, so that the increment below carries over to the next time the same
            // label comes round. The first use is required and unbracketed; later ones are
            // optional and bracketed.
            int& counter = pc[i];
            if (counter < 1)
                labels.push_back(P[i]);
            else if (counter == 1)
                labels.push_back(AutoStem(P[i]) + "1");
            else
                labels.push_back("[" + AutoStem(P[i]) + std::to_string(counter) + "]");
            if (counter >= 1)
                ++counter;
            continue;
        }
        // Past the fixed labels, the optional ones repeat as a group.
        const size_t j = static_cast<size_t>((k - np) % nq);
        int& counter = qc[j];
        if (counter < 1) {
            labels.push_back(Q[j]);
            continue;
        }
        std::string label = AutoStem(Q[j]) + std::to_string(counter);
        // One pair of brackets spans the whole group: "range*" and "crit*" give "[range2" and
        // "crit2]", which read as "[range2, crit2]" once joined.
        if (j == 0)
            label = "[" + label;
        if (j + 1 == Q.size())
            label += "]";
        labels.push_back(label);
        ++counter;
    }
    if (starred)
        labels.push_back("...");
    return labels;
}

void CellInput::ProcessAutoComplete()
{
    if (!Formula || !SourceVisible)
        return;
    // Without a focus manager, PrimaryFocus decides which text is served. At most one map is
    // handled in a frame, the formula bar being asked first.
    const FocusManager* manager = FM();
    if (manager ? manager->HasFocus(kAutoFocusBar) : PrimaryFocus == PrimaryCellFocus::FormulaBar)
        HandleDrawAutocomplete(BarMap());
    else if (manager ? manager->HasFocus(kAutoFocusCell) : PrimaryFocus == PrimaryCellFocus::Cell)
        HandleDrawAutocomplete(CellMap());
}

void CellInput::HandleDrawAutocomplete(UILib::UITextMap& map)
{
    const int caret = AutoCaretOf(map);
    // Covers both a map with no selection (-1) and a caret before the "=", where no function name
    // can stand.
    if (Parsed.tokens.empty() || caret <= 0)
        return;
    // Set again each frame because StopAutoComplete clears it, and the help below returns early
    // without it.
    AutoCompleteTarget = &map;
    // Runs before the list, which reads ParamHelpShown to move out of the help box's way.
    DrawAutocompleteParameterHelp();
    const std::string& text = ActiveValue();
    const int start = AutoWordStart(text, caret);
    if (start >= caret) {
        StopAutoComplete();
        return;
    }
    // A rebuilt layout starts a new search, and the list is drawn from a later frame on. Without a
    // rebuild, the list lives only as long as the caret stays where the search left it.
    if (LayoutRebuilt)
        StartupAutoComplete(text.substr(static_cast<size_t>(start), static_cast<size_t>(caret - start)));
    else if (caret == AutoCompleteCaret)
        DrawAutoCompleteFunctions();
    else
        StopAutoComplete();
    // Checked after drawing, so a double-click on a row is written in the same frame, as is a
    // choice made earlier by key.
    if (AutoCompletePhase == 3)
        InsertAcceptedSuggestion(map, start, caret);
}

void CellInput::StartupAutoComplete(const std::string& word)
{
    Suggestions = DASHEVAL::EvalSpec::PrefixSearch(word);
    if (Suggestions.empty() || !AutoCompleteTarget)
        return;
    const ZoomState& zoom = Zoom();
    float widest = 0.0f;
    for (const DASHEVAL::EvalSpec* spec : Suggestions)
        widest = std::max(widest, UILib::UIGetTextWidth(spec->name, AutoFont(zoom.SheetFontIndex), zoom.SheetFontScale));
    // Leaves room for the 5 units by which each name is indented in its row.
    AutoCompleteWidth = widest + 10.0f;
    const UILib::UITextMap& target = *AutoCompleteTarget;
    const int caret = AutoCaretOf(target);
    const int start = AutoWordStart(ActiveValue(), caret);
    const glm::vec2 window = UILib::UIWindowPos();
    const ImFont* font = UILib::UIFontByIndex(AutoFont(zoom.SheetFontIndex));
    const float fontSize = font ? font->FontSize * zoom.SheetFontScale : 17.0f;
    // Kept relative to the window, since drawing passes it through GetGlobalBB each frame. The
    // list starts under the word's first letter, one line of text below the map's top.
    AutoCompletePos = {target.CharPosX(start) - window.x, target.rect.Min.y + fontSize + 3.0f - window.y};
    AutoCompletePhase = 1;
    AcceptedSuggestion = -1;
    HighlightedSuggestion = 0;
    AutoCompleteCaret = caret;
}

void CellInput::DrawAutoCompleteFunctions()
{
    if (Suggestions.empty() || !AutoCompleteShowing() || !AutoCompleteTarget)
        return;
    AutoCompletePhase = 2;
    const float count = static_cast<float>(Suggestions.size());
    // The 20 units are the height of the parameter help box, which would otherwise share the
    // list's place.
    const ImRect box = UILib::GetGlobalBB(AutoCompletePos.x, AutoCompletePos.y + (ParamHelpShown ? 20.0f : 0.0f),
                                          AutoCompleteWidth, kAutoRowHeight * count);
    AutoCompleteRect = box;
    UILib::UIDrawBB(box, 0xFAFAFA);
    UILib::UIDrawBBOutline(box, 0xCECECE, 1.0f);
    FocusManager* manager = FM();
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    for (size_t i = 0; i < Suggestions.size(); ++i) {
        const float top = box.Min.y + 2.0f + kAutoRowHeight * static_cast<float>(i);
        const ImRect row(box.Min.x, top, box.Max.x, top + kAutoRowHeight);
        // A click only highlights a row; it takes a double-click to accept one.
        if (UILib::VecInBB(mouse, row)) {
            if (UILib::DragStart() && (!manager || manager->ClickOK(10)))
                HighlightedSuggestion = static_cast<int64_t>(i);
            if (UILib::DoubleClicked() && (!manager || manager->ClickOK(10))) {
                AcceptedSuggestion = static_cast<int64_t>(i);
                AutoCompletePhase = 3;
                // Consumed here, so that code reading the flag later in the frame does not act on
                // the same double-click.
                UILib::UILibIS->doubleClicked = false;
            }
        }
        if (static_cast<int64_t>(i) == HighlightedSuggestion)
            UILib::UIDrawBB(row, 0xD2E5F5);
        UILib::UIAddTextWithFontBB(ImRect(row.Min.x + 5.0f, row.Min.y, row.Max.x, row.Max.y), Suggestions[i]->name,
                                   0x000000, 0, {0.0f, 0.5f});
    }
}

void CellInput::InsertAcceptedSuggestion(UILib::UITextMap&, int wordStart, int caret)
{
    std::string& text = ActiveValue();
    // The index can be -1, for instance after LastAutoCompleteSuggestion on an empty list, so it
    // is checked before use.
    const bool valid = AcceptedSuggestion >= 0 && static_cast<size_t>(AcceptedSuggestion) < Suggestions.size();
    const std::string name = valid ? Suggestions[static_cast<size_t>(AcceptedSuggestion)]->name : std::string();
    const std::string rest = static_cast<size_t>(caret) < text.size() ? text.substr(static_cast<size_t>(caret)) : "";
    // Replaces the typed part of the word and keeps what follows the caret, adding "(" only if
    // none is there. "=SU" with wordStart 1 and caret 3 becomes "=SUM(" when SUM is accepted.
    text = text.substr(0, static_cast<size_t>(wordStart)) + name + (rest.rfind('(', 0) == 0 ? "" : "(") + rest;
    LayoutRebuilt = true;
    // Just past the parenthesis, whether it was added or already there: 1 + 3 + 1 = 5 for "=SUM(".
    const int at = wordStart + static_cast<int>(name.size()) + 1;
    // Both maps get the text and the caret, so the cell and the formula bar stay in step.
    for (UILib::UITextMap* map : {&CellMap(), &BarMap()}) {
        const UILib::UITextFormat format = map->format;
        map->Set(text, map->rect, format);
        map->SetCarets({at});
    }
    m_laidOut = text;
    StopAutoComplete();
}

void CellInput::StopAutoComplete()
{
    // Suggestions and ParamHelpShown are left alone: stopping the list does not take the parameter
    // help away.
    AutoCompletePhase = 0;
    AutoCompleteTarget = nullptr;
    AcceptedSuggestion = -1;
    HighlightedSuggestion = 0;
    // The key sets go back to what the arrow focus asks for.
    SetArrowFocus(ArrowFocus);
}

bool CellInput::MouseInAutoCompleteBBox(glm::dvec2 point) const
{
    // Tests the box stored by the last DrawAutoCompleteFunctions, in the same global coordinates
    // as the mouse there.
    return AutoCompleteShowing() &&
           UILib::VecInBB(glm::vec2(static_cast<float>(point.x), static_cast<float>(point.y)), AutoCompleteRect);
}

void CellInput::NextAutoCompleteSuggestion()
{
    const auto n = static_cast<int64_t>(Suggestions.size());
    // Wraps from the last row to the first; an empty list gives 0 instead of a division by zero.
    HighlightedSuggestion = n ? (HighlightedSuggestion + 1) % n : 0;
}

void CellInput::PrevAutoCompleteSuggestion()
{
    const auto n = static_cast<int64_t>(Suggestions.size());
    // Adding n first keeps the remainder from going negative: with 3 rows, row 0 goes to (0 + 3 -
    // 1) % 3 = 2.
    HighlightedSuggestion = n ? (HighlightedSuggestion + n - 1) % n : 0;
}

void CellInput::FirstAutoCompleteSuggestion() { HighlightedSuggestion = 0; }

void CellInput::LastAutoCompleteSuggestion()
{
    HighlightedSuggestion = static_cast<int64_t>(Suggestions.size()) - 1;
}

void CellInput::SelectCurrentAutoCompleteOption()
{
    // Only records the choice. HandleDrawAutocomplete writes it, as it knows the map, the word's
    // start and the caret.
    AcceptedSuggestion = HighlightedSuggestion;
    AutoCompletePhase = 3;
    // The accepting key does nothing else.
    if (UILib::UILibIS)
        UILib::UILibIS->clearKeyEvents = true;
}

bool CellInput::ParamHelpTexts(std::array<std::string, 3>& parts, size_t& nameToken)
{
    if (Parsed.tokens.empty() || !AutoCompleteTarget)
        return false;
    const int caret = AutoCaretOf(*AutoCompleteTarget);
    struct OpenCall {
        size_t nameToken;
        int commas;
    };
    // The calls still open at the caret, innermost last, each with the comma count of the call
    // around it.
    std::vector<OpenCall> calls;
    int commas = 0, depth = 0;
    size_t end = 0;
    for (size_t i = 0; i < Parsed.tokens.size(); ++i) {
        // Uses the written form of each token, so that the running length matches places in the
        // edited text.
        end += FormulaTokenWritten(Parsed, i).size();
        // Only tokens ending at or before the caret count; the scanned text
        // starts one character into the edited text.
        if (static_cast<int>(end) >= caret)
            break;
        const std::string& t = Parsed.tokens[i];
        if (t.size() != 1)
            continue;
        if (t == "(") {
            // A token of kind 8 right before "(" is taken as the name of a call; any other "(" is
            // mere grouping, whose commas separate no arguments.
            if (i > 0 && Parsed.kinds[i - 1] == 8) {
                calls.push_back({i - 1, commas});
                commas = 0;
            } else {
                ++depth;
            }
        } else if (t == ")") {
            if (depth > 0) {
                --depth;
            } else if (!calls.empty()) {
                // Going back to the outer call restores its own count. In "=IF(A1,SUM(1,2),",
                // closing SUM brings back 1, and the next comma makes it 2: the third argument of
                // IF.
                commas = calls.back().commas;
                calls.pop_back();
            }
        } else if (t == "," && depth == 0) {
            ++commas;
        }
    }
    ParamHelpShown = !calls.empty();
    if (!ParamHelpShown)
        return false;
    nameToken = calls.back().nameToken;
    DASHEVAL::EvalSpec spec;
    // An unknown function name has no labels to show, so there is no help for it.
    if (!spec.Set(Parsed.tokens[nameToken]))
        return false;
    const std::vector<std::string> labels = StringParamHelper(spec, commas);
    // The number of commas before the caret is the index of its argument. With the single label
    // "number*" and one comma, the parts are the name with "(number1, ", then "[number2]", then ",
    // [number3], ...)".
    const size_t n = labels.size(), index = static_cast<size_t>(commas);
    parts[0] = Parsed.tokens[nameToken] + "(";
    for (size_t i = 0; i < std::min(index, n); ++i)
        parts[0] += labels[i] + (i + 1 < n ? ", " : "");
    // An argument beyond the last label leaves this part empty, and every label then stands in the
    // first part.
    parts[1] = index < n ? labels[index] : std::string();
    parts[2] = index + 1 < n ? ", " : "";
    for (size_t i = index + 1; i < n; ++i)
        parts[2] += labels[i] + (i + 1 < n ? ", " : "");
    parts[2] += ")";
    return true;
}

void CellInput::DrawAutocompleteParameterHelp()
{
    std::array<std::string, 3> parts;
    size_t nameToken = 0;
    if (!ParamHelpTexts(parts, nameToken))
        return;
    size_t before = 0;
    for (size_t i = 0; i < nameToken; ++i)
        before += FormulaTokenWritten(Parsed, i).size();
    const UILib::UITextMap& target = *AutoCompleteTarget;
    const int bold = AutoFont(GetFontInd(0, 1, 2));
    // Each part is measured in the font it is drawn with, because put advances x by these widths
    // to join the three into one line.
    const float w1 = UILib::UIGetTextWidth(parts[0], 0), w2 = UILib::UIGetTextWidth(parts[1], bold),
                w3 = UILib::UIGetTextWidth(parts[2], 0);
    // The box starts under the function's name (the text's first character
    // is the "=" the scanned text leaves out).
    const float left = target.CharPosX(static_cast<int>(before) + 1);
    const ImRect box(left, target.rect.Max.y + 2.0f, left + w1 + w2 + w3 + 10.0f, target.rect.Max.y + 22.0f);
    UILib::UIDrawBB(box, 0xFAFAFA);
    UILib::UIDrawBBOutline(box, 0xCECECE, 1.0f);
    float x = box.Min.x + 5.0f;
    const auto put = [&](const std::string& part, int font, float width) {
        UILib::UIAddTextWithFontBB(ImRect(x, box.Min.y, x + width + 1.0f, box.Max.y), part, 0x000000, font,
                                   {0.0f, 0.5f});
        x += width;
    };
    put(parts[0], 0, w1);
    put(parts[1], bold, w2);
    put(parts[2], 0, w3);
}

} // namespace Blocks
