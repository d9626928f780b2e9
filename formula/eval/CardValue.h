// The shown text of a summary card's value line: the program's card and the
// data server's page both take it from here, so that the two show the same.
#pragma once

#include <string>

namespace DASHEVAL {

class EvalEnvironment;

// line: the card's value line as typed, a formula when it starts with "=";
// formatCode: the number format code it is shown through ("" for none).
// shown: the formula's result (or the line itself) through the code when
// the code takes it. False when the formula fails: shown is then the line as
// typed, as the card shows it, and why says what failed. environment: the
// evaluator's (nullptr: the installed one). WIDGET gives its error value
// here: a card has no widget values.
bool CardValueText(const std::string& line, const std::string& formatCode, EvalEnvironment* environment,
                   std::string& shown, std::string& why);

} // namespace DASHEVAL
