// libFuzzer target for a worksheet cell's text format letters (part 2 of a
// cell string, as a tile file brings them): any input reads without fault,
// what the read format writes reads back to the same letters, and a colour
// is only ever one the letters spelt out in six hexadecimal digits.
// Fuzz sources: sheets app ui gpu data core
#include "sheets/state/CellParts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const Blocks::TFormat first = Blocks::ParseTFormat(input);
    const std::string written = Blocks::TFormatLetters(first);
    const Blocks::TFormat second = Blocks::ParseTFormat(written);
    if (Blocks::TFormatLetters(second) != written || second.Bold != first.Bold || second.Italic != first.Italic ||
        second.TextColour != first.TextColour || second.CellColour != first.CellColour) {
        std::fprintf(stderr, "written \"%s\" reads back as \"%s\"\n", written.c_str(),
                     Blocks::TFormatLetters(second).c_str());
        std::abort();
    }
    for (const std::string* text : {&first.TextColourText, &first.CellColourText})
        if (!text->empty() && (text->size() != 6 || input.find(*text) == std::string::npos))
            std::abort();
    return 0;
}
