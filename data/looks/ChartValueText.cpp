// A chart's value in the format of the cells it comes from.
#include "data/looks/ChartValueText.h"

#include <cmath>

#include "core/basics/StringLib.h"

namespace ChartValueText {

// A NaN is answered first, and an empty code second, so neither reaches the date or number readers
// below.
std::string Text(double value, const std::string& code, FormatCode& numbers, IO_Datetimes::DateTimeSpec& dates,
                 std::string& datesCode, IO_Datetimes::DateTime& scratch)
{
    if (std::isnan(value))
        return {};
    if (code.empty())
        return SLib::STR_FromNum(value, 0, 6, 15);
    // datesCode names the code that dates now holds, so a caller must keep the two together
    // between calls. An empty one matches nothing here, since an empty code has returned above, so
    // the first code is parsed.
    if (code != datesCode) {
        datesCode = code;
        dates.Clear();
        dates.Set(code);
    }
    if (dates.valid) {
        scratch.FromExcelTime(value);
        return dates.DatetimeToString(scratch);
    }
    std::string out;
    // Reached only for a code that is no date; when it is refused, out is dropped.
    if (numbers.ApplyFormat(SLib::STR_FromNum(value), code, out))
        return out;
    return SLib::STR_FromNum(value, 0, 6, 15);
}

std::string Text(double value, const std::string& code, Formats& formats)
{
    return Text(value, code, formats.numbers, formats.dates, formats.datesCode, formats.scratch);
}

} // namespace ChartValueText
