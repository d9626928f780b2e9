// A byte stream's whole form as a string, as it is written to a file or sent.
#pragma once

#include <string>

#include "data/values/ByteStream.h"

inline std::string BenchStreamBytes(const ByteStream& stream)
{
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    return bytes;
}
