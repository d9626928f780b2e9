// A data sheet's configuration for a dataframe a test stored: what the
// import would have recorded of its columns and rows.
#pragma once

#include "data/frames/FradSeams.h"
#include "sheets/tiles/DataSConfig.h"

namespace tarvo::test {

// Keeps the sheet's name, files and layout; takes the stored table's shape.
inline void DescribeStoredTable(Blocks::DataSConfig& config, const FradSource& s)
{
    config.NbCols = s.NbCols;
    config.NbRows = s.NbRows;
    config.ColNames = s.ColNames;
    config.ColTypes = s.ColTypes;
    config.ColSizes = s.ColSizes;
    config.ColFormat = s.ColFormat;
}

} // namespace tarvo::test
