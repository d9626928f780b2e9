// The card-and-bubble formula reader shared by the parser, the checker and the
// mapped parser; the three differ only in the rules they hand it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formula/parse/Coordinate.h"
#include "formula/parse/ParseD.h"

// One card per character handled. A "{" card carries "(", every closing card
// ")", a sign card "(".
struct Card {
    int ch = 0;
    int strength = -1;
    int pos = -1;
    int innerBubble = -1; // plain group: the bubble of its contents
    int kind = 0;
    int outerBubble = -1; // opening, "," and closing cards: the bubble around them
    std::vector<int> argBubbles;
    std::string text;
    std::string label;    // call cards: function name, "{", "ARGLIST" or "NEG"
    int callPos = -1;
    int openPos = -1;
    int signState = -1;   // sign forms -11/-12/-13; on a call a sign waits for: that sign's callPos
};

struct Node {
    std::string text;
    int pos = -1;
    int parent = -1; // while building a card position, after flattening a node index
    int kind = 0;
    std::vector<int> children;
};

// What tells the three readers apart.
struct ParseRules {
    // true: "+" and "-" are signs after an operator, runs of them collapse
    // and a "-" makes a "NEG" group; false: only "-" is a sign and it becomes
    // the first character of the operand that follows.
    bool signGroups = true;
    bool literalKind10 = true;            // string literals get kind 10, else the token state
    bool literalPosFollowsContent = false; // a literal's position is its last content character
    bool emptyTextIsChar = false;         // even an empty literal's node shows its character
    bool loneSignIsError = false;         // a "-" with nothing after it before "," or ")"
    bool plainGroupArgList = true;        // "," directly in "(...)" makes an ARGLIST call
    bool unmatchedCloseIsError = false;   // an unmatched ")" or "}" refuses the formula
    bool unclosedGroupIsError = false;    // a "(", "{" or call still open at the end refuses it
    bool wholeErrorLiterals = false;      // "#DIV/0!" and "#N/A" are read as one operand
    bool keepCharCards = false;           // keep a copy of each character's fresh card
};

class CardParser {
public:
    explicit CardParser(const ParseRules& rules);

    // Reads `formula`; false with Message() set on failure. On success
    // Nodes() holds bubble 0 with parents turned into node indices where the
    // position of a node of bubble 0 was recorded.
    bool Run(std::string_view formula);
    const std::vector<Node>& Nodes() const { return result; }
    const std::string& Message() const { return message; }
    const std::vector<Card>& CharCards() const { return charCards; }

    // Flat token list in text order (tokens, kinds and ranges only).
    ParseD Scan(std::string_view formula);

    // Debug prints of the card stack and the bubbles.
    void LogCardSlots() const;
    void LogBubbles(int selected) const;

    static Card FreshCard(char c, int pos);

private:
    void Reset();
    bool Fail(const char* text);
    void TakeState(char c);
    bool ReadLiteral(int& i);
    void OperandChar(int i);
    void SingleQuote(int i);
    bool GroupedSign(int& i);
    bool JoinedSignAt(int i) const;
    bool ErrorLiteralAt(int& i);
    void Open(int i, bool isSign);
    void Comma(int i);
    void Close(int i);
    void Stack(int i);
    void Push();
    void SignCloseFirst(int i);
    void SignCloseSecond(int i);
    void CloseSignGroup(int i, const char* text, int innerBubble, int callPos);
    int FindGroupCard() const;
    int TakeToGroupCard();
    void UnstackToGroupCard(int f, int i);
    bool LoneSign(const char* why);
    void Unstack(const std::vector<int>& taken, size_t count, int lastParent);
    void MakeNode(const Card& c, int parent);
    void AppendNode(Node node);
    void Resolve(const Card& c, int parent);
    void End();
    void ScanEmit(std::string_view t, ParseD& out);
    void EmitHeldSign(ParseD& out);

    ParseRules rules;
    std::string_view text;

    std::vector<int> popped;
    int curBubble = 0;
    int state = 0;
    int dots = 0;
    int closeSign = 0;
    int openSign = 0;
    int signBeforeCall = 0;
    int quoteMode = 0;
    bool signHeld = false;   // syntax scan: a "-" waits for the operand that follows
    bool quoteChars = false; // syntax scan: characters were read between single quotes
    Card card;
    Card prevCard;
    std::string pending;
    std::vector<Card> cards;
    std::vector<std::vector<Node>> bubbles;
    // Bubble 0's node at each character position, -1 for none: a table as
    // long as the formula, reused from formula to formula (a map cost an
    // allocation per node of every formula a crawl reads).
    std::vector<int> nodeIndex;
    bool anyIndexed = false;
    std::vector<Card> charCards;
    std::vector<Node> result;
    bool failed = false;
    std::string message;

public:
    // Reference of the token being emitted by Scan.
    Blocks::Coordinate tokenRef;
};
