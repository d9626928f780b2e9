// Spreadsheet number and date format codes: renders a cell's value text through
// a code such as "#,##0.00", "[Red]0;(0)" or "dddd d mmmm yyyy".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/values/FormatCells.h"

// One instance serves one thread at a time: every call rewrites its sections,
// tokens and flags. Owners keep instances of their own.
class FormatCode {
 public:
  enum TokenKind {
    QuotedText = 10,
    DatePart = 51,
    GeneralWord = 53,
    SlashSign = 54,
    SymbolChar = 55,
    ExponentSign = 56,
    CommaSign = 58,
    UnderscoreSign = 59,
    LiteralChar = 60,
  };
  struct Token {
    int kind = LiteralChar;
    std::string text;
    bool operator==(const Token&) const = default;
  };
  // Value classes handed to the renderers.
  enum ValueClass { PositiveValue = 0, NegativeValue = 1, ZeroValue = 2, TextValue = 3 };

  FormatCode();

  // Clears the section flags.
  void ResetFormatCode();
  // Text values are never formatted.
  void ParseTextSection(const std::string&) {}
  // Appends the section's tokens to `tokens` and sets the flags, colour and condition.
  void ParseSection(const std::string& section);
  // Splits a code into the four sections; quoted text protects ";".
  void SplitSections(const std::string& code);

  // Formats value with code. An empty value leaves every output untouched;
  // colourOut/colourSet are written only when the rendered section has a colour.
  void ApplyFormat(const std::string& value, const std::string& code, std::string& out,
                   int& colourOut, bool& colourSet, bool& ok);
  // Worksheet form: "" and false for an empty code or when nothing was produced.
  bool ApplyFormat(const std::string& value, const std::string& code, std::string& out);

  void ProcessNumTokens(int valueClass, bool isNumber, double number, std::string& out,
                        int& colourOut, bool& colourSet);
  void ProcessDateTokens(int valueClass, bool isNumber, double number, std::string& out,
                         int& colourOut, bool& colourSet, bool& ok);

  FormatSummary GetSummary(const std::string& code, const std::vector<std::string>& dateCodes);

  static const std::vector<std::string> eKeyWords;  // "e+", "e-"
  static const std::vector<std::string> aKeyWords;  // "am/pm", "a/p"

  std::vector<std::string> sections;  // positive, negative, zero, text
  std::vector<Token> tokens;          // of the section being rendered
  const std::string symbolChars;
  const std::array<std::string, 12> monthNames;
  const std::array<std::string, 12> monthAbbrevs;
  const std::array<std::string, 7> dayNames;  // Sunday first
  const std::array<std::string, 7> dayAbbrevs;
  FormatTabDecoder tabDecoder;

  bool hasDate = false;
  bool hasAmPm = false;
  bool isGeneral = false;
  bool hasPercent = false;
  bool hasColour = false;
  bool hasCondition = false;
  bool hasExponent = false;
  bool conditionInvalid = false;
  bool hasSlash = false;
  bool hasThousands = false;

  std::string conditionOp;  // "=", "<", ">", "<=", ">=" or "<>"
  double conditionValue = 0;
  uint32_t colour = 0;  // 0xRRGGBB
  bool exponentUpper = true;  // "E" rather than "e" in the last exponent read
  std::string suffix;   // "%" while a percent section is rendered
  int hourShown = 0;
  int lastColour = 0;
  bool lastHasColour = false;
  bool lastOk = false;

 private:
  bool ConditionHolds(double number) const;
  void RenderFixed(int valueClass, double number, std::string& out);
  bool RenderScientific(int valueClass, double number, std::string& out);
  bool RenderFraction(int valueClass, double number, std::string& out);
  bool ShowMinus(int valueClass, double number) const;
  std::string PrefixText(size_t digitStart) const;
  std::string TextAfter(size_t from) const;
};
