// One left-to-right pass with a stack of operator strengths: every token is a
// card on the stack, cards taken off become nodes, and the nodes of each
// parenthesised group or argument gather in a bubble until the group closes.
#include "formula/parse/CardParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system/LogManager.h"
#include "formula/parse/A1Classifier.h"
#include "formula/parse/ETypes.h"
#include "formula/parse/OperatorStrengths.h"

using OperatorStrengths::IsOperand;
using OperatorStrengths::IsOperator;
using OperatorStrengths::PseudoMap;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters after which a "+" or "-" is a sign in grouping mode.
bool OpensOperand(char c) { return c != 0 && std::strchr("%&(*+,-/<=>^", c) != nullptr; }

// Characters that end the scan for a "(" behind a sign.
bool EndsCallScan(char c) { return c != 0 && std::strchr(" %&)*+,-/<=>^{}", c) != nullptr; }

const std::string kNeg = "NEG";

} // namespace

CardParser::CardParser(const ParseRules& r) : rules(r)
{
    bubbles.emplace_back();
    card = prevCard = FreshCard(0, 0);
    card.strength = prevCard.strength = 0;
}

Card CardParser::FreshCard(char c, int pos)
{
    Card k;
    k.ch = static_cast<signed char>(c);
    k.strength = PseudoMap::Of(c);
    k.pos = pos;
    return k;
}

void CardParser::Reset()
{
    nodeIndex.clear();
    anyIndexed = false;
    cards.clear();
    // Bubble 0 keeps its buffer: most formulas never open another.
    bubbles.resize(1);
    bubbles[0].clear();
    charCards.clear();
    result.clear();
    popped.clear();
    curBubble = state = dots = quoteMode = 0;
    openSign = closeSign = signBeforeCall = 0;
    signHeld = quoteChars = false;
    pending.clear();
    prevCard = FreshCard(0, 0);
    prevCard.strength = 0;
    failed = false;
    message.clear();
    tokenRef = Blocks::Coordinate();
}

bool CardParser::Fail(const char* why)
{
    if (!failed) {
        failed = true;
        message = why;
    }
    return false;
}

// Token states: 4 digits, 6 one ".", 8 name (9 between single quotes).
void CardParser::TakeState(char c)
{
    const int name = quoteMode == 2 ? 9 : 8;
    if (state >= 0 && state <= 3) {
        if (IsDigit(c) || c == '+' || c == '-') state = 4;
        else if (c == '.') { state = 6; dots = 1; }
        else state = name;
    } else if (state == 4) {
        if (c == '.') { state = 6; ++dots; }
        else if (!IsDigit(c)) state = name;
    } else if (state == 6) {
        if (c == '.') {
            if (++dots > 1) state = name;
        } else if (!IsDigit(c)) {
            state = name;
        }
    }
}

// Reads a double-quoted literal starting at i; leaves i at its closing quote.
// False when the literal runs to the end of the formula.
bool CardParser::ReadLiteral(int& i)
{
    const int n = int(text.size());
    std::string content;
    int lastPos = i;
    if (i + 1 < n) {
        int j = i + 1;
        for (;;) {
            if (text[j] == '"') {
                if (j + 1 < n && text[j + 1] == '"') {
                    content += '"';
                    lastPos = j + 1;
                    if (j + 1 == n - 1) return Fail("Mismatched quotes.");
                    j += 2;
                    continue;
                }
                i = j;
                break;
            }
            content += text[j];
            lastPos = j;
            if (j == n - 1) return Fail("Mismatched quotes.");
            ++j;
        }
    }
    card.text = std::move(content);
    if (rules.literalPosFollowsContent) card.pos = lastPos;
    if (rules.literalKind10) state = 10;
    return true;
}

void CardParser::OperandChar(int i)
{
    const int n = int(text.size());
    const char c = text[i];
    const char m = i + 1 < n ? text[i + 1] : 0;
    card.text = pending + c;
    if (m == ' ' && quoteMode == 0) {
        TakeState(c);
        Stack(i);
    } else if (i + 1 < n && m == '(') {
        prevCard = card; // a function name waits for its "("
    } else if (i + 1 < n && IsOperand(PseudoMap::Of(m))) {
        TakeState(c);
        pending = card.text;
        prevCard = card;
    } else {
        TakeState(c);
        Stack(i);
    }
}

void CardParser::SingleQuote(int i)
{
    if (quoteMode == 2) {
        card.text = pending;
        pending.clear();
        quoteMode = 0;
        Stack(i);
        return;
    }
    quoteMode = 2;
    if (i + 1 < int(text.size())) prevCard = card;
    else Stack(i);
}

// "#DIV/0!" and "#N/A" hold operator characters; read them whole so they
// reach the tree as error values instead of a division.
bool CardParser::ErrorLiteralAt(int& i)
{
    if (!rules.wholeErrorLiterals || quoteMode != 0 || !pending.empty() || text[i] != '#')
        return false;
    for (std::string_view lit : {DASHEVAL::ETypes::EErrorString[1], DASHEVAL::ETypes::EErrorString[8]}) {
        if (text.substr(i, lit.size()) != lit) continue;
        const size_t after = i + lit.size();
        if (after < text.size() && text[after] != ' ' && IsOperand(PseudoMap::Of(text[after])))
            continue; // part of a longer name
        card = FreshCard(lit.back(), int(after) - 1);
        card.text = std::string(lit);
        state = 8;
        i = int(after) - 1;
        Stack(i);
        return true;
    }
    return false;
}

bool CardParser::JoinedSignAt(int i) const
{
    if (text[i] != '-' || i + 1 >= int(text.size())) return false;
    if (i == 0) return true;
    for (int k = i - 1; k >= 0; --k)
        if (text[k] != ' ') return PseudoMap::Of(text[k]) > 0;
    return false; // only spaces before it
}

// A "+" or "-" in grouping mode. False when it is no sign (then an operator).
bool CardParser::GroupedSign(int& i)
{
    const int n = int(text.size());
    if (i > 0) {
        int k = i - 1;
        while (k >= 0 && text[k] == ' ') --k;
        if (k >= 0 && !OpensOperand(text[k])) return false;
    }
    int polarity = text[i] == '-' ? -1 : 1;
    int r = i;
    for (int j = i + 1; j < n && (text[j] == ' ' || text[j] == '+' || text[j] == '-'); ++j) {
        if (text[j] == '-') polarity = -polarity;
        r = j;
    }
    if (polarity > 0) {
        prevCard = card;
        i = r;
        return true;
    }
    if (r == n - 1) {
        Stack(i);
        i = r;
        return true;
    }
    card.label = kNeg;
    card.text = "~";
    card.ch = '(';
    if (text[r + 1] == '(') {
        card.strength = 100;
        card.signState = -12; // the sign is itself the group's "("
        card.callPos = r + 1;
        i = r + 1;
    } else {
        int j = r + 1;
        while (j < n && text[j] != '(' && !EndsCallScan(text[j])) ++j;
        card.callPos = r;
        i = r;
        if (j < n && text[j] == '(') {
            card.strength = 100;
            card.signState = -13; // waits for the call that follows
            signBeforeCall = 1;
        } else {
            card.strength = 0;
            card.signState = -11; // takes the one operand that follows
            openSign = 1;
        }
    }
    Open(i, true);
    return true;
}

void CardParser::Open(int i, bool isSign)
{
    state = 0;
    card.outerBubble = curBubble;
    bubbles.emplace_back();
    curBubble = int(bubbles.size()) - 1;
    if (isSign) {
        card.argBubbles = {curBubble};
        card.innerBubble = curBubble;
    } else if (text[i] == '{') {
        card.label = "{";
        card.callPos = i;
        card.argBubbles = {curBubble};
        card.ch = '(';
    } else if (i > 0 && IsOperand(prevCard.strength) && !prevCard.text.empty()) {
        card.label = prevCard.text;
        card.callPos = prevCard.pos;
        card.argBubbles = {curBubble};
        if (signBeforeCall == 1) {
            if (!cards.empty()) card.signState = cards.back().callPos;
            signBeforeCall = 0;
        }
    } else {
        card.innerBubble = curBubble;
        card.openPos = i;
    }
    Push();
}

// Index of the nearest "(" or "," card from the top, -1 when there is none.
int CardParser::FindGroupCard() const
{
    for (int k = int(cards.size()) - 1; k >= 0; --k)
        if (cards[k].ch == '(' || cards[k].ch == ',') return k;
    return -1;
}

// Unstacks the first `count` of the taken cards (top first): each one's
// parent is the position of the next taken card, the last one's `lastParent`.
void CardParser::Unstack(const std::vector<int>& taken, size_t count, int lastParent)
{
    for (size_t k = 0; k < count && !failed; ++k) {
        const int parent = k + 1 < taken.size() ? cards[taken[k + 1]].pos : lastParent;
        const Card& card = cards[taken[k]];
        if (card.ch == ')') Resolve(card, parent);
        else MakeNode(card, parent);
    }
}

// Takes the cards down to and including the nearest "(" or "," card F into
// `popped`; answers F's index, or -1 when there is none and all were taken.
int CardParser::TakeToGroupCard()
{
    const int f = FindGroupCard();
    popped.clear();
    for (int k = int(cards.size()) - 1; k >= std::max(f, 0); --k) popped.push_back(k);
    return f;
}

// Unstacks what TakeToGroupCard took; F itself makes no node.
void CardParser::UnstackToGroupCard(int f, int i)
{
    if (f >= 0) Unstack(popped, popped.size() - 1, cards[f].pos);
    else Unstack(popped, popped.size(), i);
}

// The checker refuses a "-" that stands alone before "," or ")".
bool CardParser::LoneSign(const char* why)
{
    if (pending != "-" || !rules.loneSignIsError) return false;
    return !Fail(why);
}

void CardParser::Comma(int i)
{
    if (openSign) return SignCloseFirst(i);
    if (LoneSign("Missing '-' operator argument(s)")) return;
    const int f = TakeToGroupCard();
    if (f >= 0) {
        Card& F = cards[f];
        card.outerBubble = F.outerBubble;
        if (F.label.empty() && rules.plainGroupArgList) {
            F.label = "ARGLIST";
            F.argBubbles.push_back(F.innerBubble);
            F.callPos = F.openPos;
        }
        card.label = F.label;
        card.callPos = F.callPos;
        card.argBubbles = F.argBubbles;
        if (rules.signGroups) card.signState = F.signState;
    }
    UnstackToGroupCard(f, i);
    if (failed) return;
    if (f >= 0) {
        bubbles.emplace_back();
        curBubble = int(bubbles.size()) - 1;
        card.argBubbles.push_back(curBubble);
    }
    cards.resize(f >= 0 ? f : 0);
    Push();
}

void CardParser::Close(int i)
{
    if (openSign) return SignCloseFirst(i);
    if (LoneSign("Missing '-' operator argument(s).")) return;
    const int f = TakeToGroupCard();
    if (f >= 0) {
        const Card& F = cards[f];
        card.outerBubble = F.outerBubble;
        if (F.signState >= 0) closeSign = 1;
        if (F.callPos == -1) {
            card.innerBubble = F.innerBubble;
        } else {
            card.label = F.label;
            card.callPos = F.callPos;
            card.argBubbles = F.argBubbles;
            card.signState = F.signState;
        }
    }
    UnstackToGroupCard(f, i);
    if (failed) return;
    cards.resize(f >= 0 ? f : 0);
    Push();
}

void CardParser::Stack(int i)
{
    if (openSign) return SignCloseFirst(i);
    const int s = card.strength;
    popped.clear();
    for (int k = int(cards.size()) - 1; k >= 0 && cards[k].strength <= s; --k) popped.push_back(k);
    Unstack(popped, popped.size(), i);
    if (failed) return;
    cards.resize(cards.size() - popped.size());
    Push();
}

void CardParser::Push()
{
    pending.clear();
    card.kind = IsOperator(card.strength) ? 1 : state;
    cards.push_back(card);
    state = 0;
    prevCard = card;
    if (closeSign == 1) SignCloseSecond(card.pos);
}

// A sign that takes one operand: the card at hand is that operand (or
// whatever came instead); push it as it is and close the sign group.
void CardParser::SignCloseFirst(int i)
{
    card.kind = state;
    cards.push_back(card);
    prevCard = card;
    state = 0;
    openSign = 0;
    CloseSignGroup(i, ")", curBubble, -1);
}

// The call that a sign waited for has just been closed: close the sign too.
void CardParser::SignCloseSecond(int i)
{
    closeSign = 0;
    CloseSignGroup(i, "~", -1, cards.back().signState);
}

// A closing card made by the reader itself; it carries the current bubble as
// its position and closes everything down to the sign card.
void CardParser::CloseSignGroup(int i, const char* text, int innerBubble, int callPos)
{
    Card closing = FreshCard(')', curBubble);
    closing.label = kNeg;
    closing.text = text;
    closing.innerBubble = innerBubble;
    closing.callPos = callPos;
    card = std::move(closing);
    Close(i);
}

void CardParser::MakeNode(const Card& c, int parent)
{
    Node node;
    node.text = c.text;
    if (node.text.empty() && (rules.emptyTextIsChar || c.kind != 10))
        node.text = std::string(1, char(c.ch));
    node.pos = c.pos;
    node.parent = parent;
    node.kind = c.kind;
    AppendNode(std::move(node));
}

// Nodes meant for a bubble that does not exist (after an unmatched ")") are dropped.
void CardParser::AppendNode(Node node)
{
    if (curBubble < 0 || curBubble >= int(bubbles.size())) return;
    auto& bubble = bubbles[curBubble];
    if (curBubble == 0 && node.pos >= 0 && size_t(node.pos) < nodeIndex.size() && nodeIndex[node.pos] < 0) {
        nodeIndex[node.pos] = int(bubble.size());
        anyIndexed = true;
    }
    bubble.push_back(std::move(node));
}

void CardParser::Resolve(const Card& c, int parent)
{
    curBubble = c.outerBubble;
    auto moveBubble = [&](int b, int lastParent) {
        if (b < 0 || b >= int(bubbles.size()) || b == curBubble) return;
        std::vector<Node> nodes = std::move(bubbles[b]);
        bubbles[b].clear();
        if (!nodes.empty()) nodes.back().parent = lastParent;
        for (Node& node : nodes) AppendNode(std::move(node));
    };
    if (c.callPos == -1) {
        if (c.innerBubble >= 0) moveBubble(c.innerBubble, parent);
        else if (rules.unmatchedCloseIsError) Fail("Invalid Formula.");
        return;
    }
    const int callParent = parent;
    const int callPos = c.callPos;
    for (int b : c.argBubbles) moveBubble(b, callPos);
    Node call;
    call.text = c.label;
    call.pos = callPos;
    call.parent = callParent;
    call.kind = !c.label.empty() && c.label[0] == '{' ? 3 : 2;
    AppendNode(std::move(call));
}

void CardParser::End()
{
    for (int k = int(cards.size()) - 1; k >= 0 && !failed; --k) {
        const int parent = k > 0 ? cards[k - 1].pos : -1;
        // An open group never reaches bubble 0, so its formula would never be
        // evaluated; a "," card that belongs to a group stands for it.
        const bool openGroup = cards[k].ch == '(' || (cards[k].ch == ',' && cards[k].outerBubble >= 0);
        if (openGroup && rules.unclosedGroupIsError) {
            Fail("Mismatched parentheses.");
            return;
        }
        if (cards[k].ch == ')') Resolve(cards[k], parent);
        else MakeNode(cards[k], parent);
    }
}

bool CardParser::Run(std::string_view formula)
{
    Reset();
    text = formula;
    const int n = int(text.size());
    nodeIndex.assign(text.size(), -1);
    for (int i = 0; i < n && !failed; ++i) {
        const char c = text[i];
        card = FreshCard(c, i);
        popped.clear();
        if (rules.keepCharCards) {
            charCards.push_back(card);
            charCards.back().strength = 0; // copied before the strength is looked up
        }
        if (c == ' ' && quoteMode == 0) {
            prevCard = card;
            continue;
        }
        if (c == '"') {
            if (ReadLiteral(i)) Stack(i);
            continue;
        }
        if (c == '\'') {
            SingleQuote(i);
            continue;
        }
        if (c == '}') {
            card.ch = ')';
            Close(i);
            continue;
        }
        if (ErrorLiteralAt(i)) continue;
        if (rules.signGroups) {
            if ((c == '+' || c == '-') && i + 1 < n && GroupedSign(i)) continue;
        } else if (JoinedSignAt(i)) {
            pending = "-";
            prevCard = card;
            continue;
        }
        if (c != '+' && c != '-' && (IsOperand(card.strength) || (c == ' ' && quoteMode == 2))) {
            OperandChar(i);
            continue;
        }
        const char m = i + 1 < n ? text[i + 1] : 0;
        if ((c == '<' && (m == '=' || m == '>')) || (c == '>' && m == '=')) {
            state = 1;
            prevCard = card;
        } else if (c == '>' && prevCard.ch == '<') {
            card.text = "<>";
            Stack(i);
        } else if (c == '=' && i >= 1 && (prevCard.ch == '<' || prevCard.ch == '>')) {
            card.text = prevCard.ch == '<' ? "<=" : ">=";
            Stack(i);
        } else if (c == '(' || c == '{') {
            Open(i, false);
        } else if (c == ',') {
            Comma(i);
        } else if (c == ')') {
            Close(i);
        } else {
            Stack(i);
        }
    }
    if (failed) return false;
    End();
    if (failed) return false;

    // Swapped rather than moved, so the next formula's bubble 0 reuses the
    // last result's buffer.
    result.swap(bubbles[0]);
    bubbles[0].clear();
    if (anyIndexed) {
        for (Node& node : result)
            if (node.parent >= 0 && size_t(node.parent) < nodeIndex.size() && nodeIndex[node.parent] >= 0)
                node.parent = nodeIndex[node.parent];
    }
    return true;
}

// A held sign that no operand took becomes a "-" token of its own.
void CardParser::EmitHeldSign(ParseD& out)
{
    out.tokens.emplace_back("-");
    out.kinds.push_back(0);
    out.ranges.emplace_back();
    signHeld = false;
}

void CardParser::ScanEmit(std::string_view t, ParseD& out)
{
    std::string tokenText(t);
    if (tokenText.empty() && state != 10) tokenText = std::string(1, char(card.ch));
    tokenRef = Blocks::Coordinate();
    if (state == 8) {
        A1Classifier::Pieces pieces;
        const int code = A1Classifier::Classify(tokenText, A1Classifier::kParserRules, pieces);
        if (code != 0) {
            state = code;
            tokenRef.Set(pieces.first, pieces.second, pieces.sheet);
        }
    }
    if (signHeld) EmitHeldSign(out);
    out.tokens.push_back(std::move(tokenText));
    out.kinds.push_back(state);
    out.ranges.push_back(tokenRef);
    state = 0;
    prevCard = card;
    pending.clear();
}

ParseD CardParser::Scan(std::string_view formula)
{
    Reset();
    text = formula;
    ParseD out;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        const char m = i + 1 < n ? text[i + 1] : 0;
        card = FreshCard(c, i);
        if (c == ' ' && quoteMode == 0) {
            out.tokens.emplace_back(" ");
            out.kinds.push_back(-1);
            out.ranges.emplace_back();
            prevCard = card;
        } else if (c == '"') {
            if (!ReadLiteral(i)) return ParseD();
            state = 10;
            ScanEmit(card.text, out);
        } else if (c == '\'' && quoteMode == 2) {
            std::string quoted = pending;
            pending.clear();
            quoteMode = 0;
            if (quoteChars) {
                state = 9; // quoted text, whatever it looks like, so it is quoted again when joined
                ScanEmit(quoted, out);
            } else {
                state = 0;
                ScanEmit("'", out);
            }
            quoteChars = false;
        } else if (c == '\'') {
            quoteMode = 2;
            quoteChars = false;
            prevCard = card;
            if (i + 1 == n) ScanEmit("'", out);
        } else if (JoinedSignAt(i)) {
            if (signHeld) EmitHeldSign(out);
            signHeld = true;
            pending = "-";
            prevCard = card;
        } else if (IsOperand(card.strength) || (c == ' ' && quoteMode == 2)) {
            std::string t = pending + c;
            signHeld = false; // the operand takes a held sign
            quoteChars = quoteMode == 2;
            TakeState(c);
            if (!(m == ' ' && quoteMode == 0) && i + 1 < n && IsOperand(PseudoMap::Of(m))) {
                pending = std::move(t);
                prevCard = card;
            } else {
                ScanEmit(t, out);
            }
        } else if ((c == '<' && (m == '=' || m == '>')) || (c == '>' && m == '=')) {
            state = 1;
            prevCard = card;
        } else if (c == '>' && prevCard.ch == '<') {
            ScanEmit("<>", out);
        } else if (c == '=' && i >= 1 && (prevCard.ch == '<' || prevCard.ch == '>')) {
            ScanEmit(prevCard.ch == '<' ? "<=" : ">=", out);
        } else if (c == '(' || c == ')') {
            state = 2;
            ScanEmit(std::string_view(&c, 1), out);
        } else {
            ScanEmit(std::string_view(&c, 1), out);
        }
    }
    if (signHeld) EmitHeldSign(out);
    return out;
}

void CardParser::LogCardSlots() const
{
    std::string line = "============ ";
    for (size_t k = 0; k < cards.size(); ++k) {
        if (k > 0) line += "  ";
        line += char(cards[k].ch);
    }
    DebugTrace(line);
}

void CardParser::LogBubbles(int selected) const
{
    for (size_t b = 0; b < bubbles.size(); ++b) {
        std::string line = int(b) == selected ? "[X]      ~~~ " : "[ ]      ~~~ ";
        for (size_t k = 0; k < bubbles[b].size(); ++k) {
            if (k > 0) line += "  ";
            line += bubbles[b][k].text;
        }
        DebugTrace(line);
    }
}
