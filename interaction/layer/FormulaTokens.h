// The syntax tokens of a formula being edited as the text inputs read them:
// token kinds with operators and spaces told apart, each token's written form
// and span in the edited text, and the cut of the text at the caret that
// decides where a clicked reference goes.
//
// The scanned text is the edited text without its first character (the "=",
// or a leading "+" or "-"), so the first token starts at position 1 and each
// token starts where the one before it ends.
#pragma once

#include <cstddef>
#include <string>

#include "formula/parse/ParseD.h"

namespace Blocks {

// The scanner's kind, except that its operators read 1 and its spaces 0.
int FormulaTokenKind(const ParseD& parsed, size_t token);
inline bool FormulaKindIsReference(int kind) { return kind >= 31 && kind <= 38; }
// The token as it stands in the text: quoted texts with their quotes back.
std::string FormulaTokenWritten(const ParseD& parsed, size_t token);

// The text cut at the caret. mode: 0 strictly inside a token, 1 at the start
// of a token, 2 at the end of the last token, -1 past every token (or none).
struct FormulaCut {
    int mode = -1;
    std::string before;   // the tokens before `previous`
    std::string previous; // the token before the insertion point
    std::string inside;   // the token holding the caret (mode 0)
    std::string next;     // the token after the insertion point
    std::string after;    // the text after `next`
    int insideToken = -1;
    int previousKind = 0; // 0 when there is no previous token
    int caretKind = 0;    // kind of the token at the caret (mode 1) or after `inside` (mode 0)
};
FormulaCut CutFormulaAtCaret(const ParseD& parsed, const std::string& text, int caret);

} // namespace Blocks
