// Turns the text of one formula (without its leading "=") into the flattened
// operator tree `ParseD`, cuts it into syntax tokens, and classifies references.
#pragma once

#include <mutex>
#include <string>

#include "formula/parse/CardParser.h"
#include "formula/parse/Coordinate.h"
#include "formula/parse/ParseD.h"

// Node kinds of ParseD:
//   0 "," outside every parenthesis   1 operator   2 call ("NEG", "ARGLIST" too)
//   3 array "{"   4 number of digits (also TRUE/FALSE as 1/0)   6 number with one "."
//   8 name   9 text read between single quotes   10 string literal
//   31..34 cell, cell range, whole columns, whole rows; 35..38 the same with a sheet
//   50 error literal ("#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#CYCLE!", "#LIVE!", "#N/A")
class FormulaParser {
public:
    FormulaParser();

    // The flattened tree; empty for an empty formula, an unterminated string
    // literal or a formula that opens an unclosed group. Holds this object's
    // lock for the call: give each thread its own parser to avoid waiting.
    ParseD Parse(const std::string& formula);
    // Flat tokens in text order, every character kept (spaces are tokens);
    // only tokens, kinds and ranges are filled.
    ParseD ParseSyntax(const std::string& formula);

    // Reference code of `text` (31 to 38) with `ref` set, or 0 with `ref` untouched.
    static int GetA1Type(const std::string& text, Blocks::Coordinate& ref);

    // Rules of this reader, shared with the readers built on the same core.
    static constexpr ParseRules kRules = {.signGroups = true, .wholeErrorLiterals = true};

private:
    std::mutex lock;
    CardParser core;
};
