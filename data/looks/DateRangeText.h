// The texts a dashboard date range shows in its two fields: the window's
// widget writes its ends with them, and the server's page model gives the
// page the same texts.
#pragma once

#include <string>

namespace IO_Datetimes {
struct DateTime;
}

// A date (with its time of day for a "Date & Time Range") as the field
// shows it: "m/d/yyyy", or "m/d/yyyy h:mm AMPM".
std::string DateRangeText(const IO_Datetimes::DateTime& value, bool withTime);
// A date text read as the program reads a field's date; false when it holds
// none.
bool ReadDateRangeText(const std::string& text, IO_Datetimes::DateTime& out);
