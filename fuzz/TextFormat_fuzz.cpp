// libFuzzer target for the style text of a dashboard card line: any input
// reads without fault, and what a read record writes reads back to the same
// text, in full.
// Fuzz sources: data/records/TextFormatD.cpp
#include "data/records/TextFormatD.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const TextFormatD first = TextFormatD::FromString(input, &problem);
    const std::string written = first.ToString();
    std::string again;
    const TextFormatD second = TextFormatD::FromString(written, &again);
    if (!again.empty() || second.ToString() != written) {
        std::fprintf(stderr, "written \"%s\" reads back as \"%s\" (%s)\n", written.c_str(),
                     second.ToString().c_str(), again.c_str());
        std::abort();
    }
    if ((first.TextColor & ~0xFFFFFF) != 0 || (first.Color & ~0xFFFFFF) != 0)
        std::abort();
    return 0;
}
