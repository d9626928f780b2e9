// The texts of a dashboard date range's fields.
#include "data/looks/DateRangeText.h"

#include "data/values/IO_Datetimes.h"

std::string DateRangeText(const IO_Datetimes::DateTime& value, bool withTime)
{
    IO_Datetimes::DateTimeSpec spec;
    spec.Set(withTime ? "m/d/yyyy h:mm AMPM" : "m/d/yyyy");
    return spec.DatetimeToString(value);
}

bool ReadDateRangeText(const std::string& text, IO_Datetimes::DateTime& out)
{
    IO_Datetimes::DatetimeParser parser;
    int count = 0;
    // Empty text is refused before the parser is asked, and out is written only on success, so
    // after a failed read the caller still has the date it passed in.
    if (text.empty() || !parser.DetectDatetime(text.data(), text.size(), count))
        return false;
    out = parser.datetime;
    return true;
}
