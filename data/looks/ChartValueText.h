// A chart's value as the window's chart labels write it, shared by the
// window's charts and the published page's tips, so that both show a
// value alike.
#pragma once

#include <string>

#include "data/values/FormatCode.h"
#include "data/values/IO_Datetimes.h"

namespace ChartValueText {

// What one caller keeps between its values: the number formatter and the
// date code it read last, so that a run of values in one code reads it once.
struct Formats {
    FormatCode numbers;
    IO_Datetimes::DateTimeSpec dates;
    std::string datesCode;
    IO_Datetimes::DateTime scratch;
};

// The value in the format code of the cells it comes from: a date code
// writes it as the date it is a serial of, a number code as the code
// writes it; without a code, or where the code takes no number, the number
// to at most six decimals and fifteen digits. No number gives "".
std::string Text(double value, const std::string& code, FormatCode& numbers, IO_Datetimes::DateTimeSpec& dates,
                 std::string& datesCode, IO_Datetimes::DateTime& scratch);
std::string Text(double value, const std::string& code, Formats& formats);

} // namespace ChartValueText
