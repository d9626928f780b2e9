// A cell of a sheet's rows as the program's table view shows it: the
// window's table pane and the published page's table both take its texts,
// so that a table reads alike in both.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/ch_Tools.h"
#include "data/frames/MiniFrad.h"
#include "data/values/FormatCode.h"
#include "data/values/IO_Datetimes.h"

class ShownCells {
public:
    ShownCells();
    // The text of a cell and the colour its column's format code gives it
    // (-1 for none): "NULL" for a missing value, a number or a text in the
    // code (as it is where the code does not apply to it), a date in the
    // column's date pattern when it has a code (dateSpec, when valid), else
    // in the plain one. False for a cell outside the rows or of a kind the
    // view does not show.
    bool Text(const MiniFrad& rows, int64_t column, int64_t row, const std::string& code,
              const IO_Datetimes::DateTimeSpec* dateSpec, std::string& text, int& colour);

private:
    // The formatted text of a value, or fallback when the code does not apply.
    void Formatted(const std::string& value, const std::string& code, const std::string& fallback, std::string& text,
                   int& colour);

    FormatCode m_format;
    AppCore::CharBuffer m_buffer;
    IO_Datetimes::DateTimeSpec m_plainDates;
    IO_Datetimes::DateTime m_time;
};
