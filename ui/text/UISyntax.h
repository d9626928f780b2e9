// The Python tokenizer that gives every byte of a text its syntax class.
#pragma once

#include <string>
#include <vector>

#include "ui/context/UISchemes.h"
#include "ui/text/CharCell.h"

namespace UILib {

// Sets tokenClass to 9 (keyword) or 10 (built-in name) when the bytes of text
// that the token covers, starting at its first cell's index, are one; else
// leaves it. scratch receives the word list compared last. token must not be
// empty; throws std::out_of_range when its first cell lies past the text.
void CastKT(int& tokenClass, std::vector<int>& token, std::vector<CharCell>& cells, std::vector<std::string>& scratch,
            std::string& text);

// One pass over Python source: writes the class (0 to 10) of its token into
// the color of every cell; spaces, tabs and line ends keep their color. cells
// holds one cell per byte of text with index and ch set.
void ParsePythonSyntax(std::vector<CharCell>& cells, std::string& text, int unused);

} // namespace UILib
