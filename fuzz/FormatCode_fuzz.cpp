// libFuzzer target for number format codes and typed input: the input is a
// value and a code separated by a zero byte; both are rendered, summarised and
// decoded, and a code must render the same text twice.
// Fuzz sources: sheets/tiles/FormatDecoder.cpp core data
#include "data/values/FormatCode.h"
#include "sheets/tiles/FormatDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string value = input.substr(0, cut);
    const std::string code = cut == std::string::npos ? std::string("0.00") : input.substr(cut + 1);

    static FormatCode fc;
    std::string first, second;
    int colour = 0;
    bool colourSet = false, ok = false;
    fc.ApplyFormat(value, code, first, colour, colourSet, ok);
    fc.ApplyFormat(value, code, second, colour, colourSet, ok);
    if (first != second)
        std::abort();
    for (const char* number : {"0", "-0", "1234.5678", "-1e308", "45000.75", "0.000001", "nan", "inf"})
        fc.ApplyFormat(number, code, first);
    fc.GetSummary(code, {"dd/mm/yyyy", "d-mmm-yy"});

    static FormatDecoder decoder(1700000000);
    std::string decodedValue, decodedCode;
    for (int mode : {0, 1}) {
        if (decoder.Decode(value, mode, decodedValue, decodedCode))
            fc.ApplyFormat(decodedValue, decodedCode, first);
        decoder.IsUnaryFormula(value, mode);
    }
    return 0;
}
