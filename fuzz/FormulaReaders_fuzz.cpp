// libFuzzer target for the formula readers: the input is a formula text read
// by the parser (full and syntax-only), the mapped parser and the checker,
// and as a cell reference.
// Fuzz sources: formula/parse/CardParser.cpp formula/parse/FormulaParser.cpp formula/parse/FormulaMapParser.cpp formula/parse/FormulaChecker.cpp formula/parse/A1Classifier.cpp formula/parse/Coordinate.cpp data/looks/WidgetReach.cpp core
#include "formula/parse/Coordinate.h"
#include "formula/parse/FormulaChecker.h"
#include "formula/parse/FormulaMapParser.h"
#include "formula/parse/FormulaParser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    // Formulas typed or stored are short; longer inputs only slow the search.
    if (size > 4096)
        return 0;
    const std::string formula(reinterpret_cast<const char*>(data), size);

    FormulaParser parser;
    (void)parser.Parse(formula);
    (void)parser.ParseSyntax(formula);
    Blocks::Coordinate reference;
    (void)FormulaParser::GetA1Type(formula, reference);

    FormulaMapParser mapped;
    (void)mapped.Parse(formula);
    std::string text = formula;
    (void)FormulaMapParser::GetA1Type(text);

    FormulaChecker checker;
    std::string message;
    (void)checker.Parse(formula, message);
    (void)FormulaChecker::CheckParentheses(formula);
    return 0;
}
