// A calendar day as the serial number the program's dates count it in.
#pragma once

#include "data/values/IO_Datetimes.h"

namespace tarvo::test {

inline double DaySerial(int year, int month, int day)
{
    IO_Datetimes::DateTime date;
    date.year = year;
    date.month = month;
    date.day = day;
    double serial = 0;
    date.ToExcelTime(serial);
    return serial;
}

} // namespace tarvo::test
