// Small pieces the chart editor pages share.
#pragma once

#include <string>

namespace Blocks {

// Whether link is a sheet link ("=" followed by references, not a constant
// list "={...}"); for a link, the columns its references cover together and
// the rows of the tallest one. A whole-column reference into a data sheet
// counts the sheet's rows; elsewhere an unbounded length stays -1. Columns
// and rows are left alone when it is no sheet link.
bool ChartPPGLinkDim(const std::string& link, long& columns, long& rows);

} // namespace Blocks
