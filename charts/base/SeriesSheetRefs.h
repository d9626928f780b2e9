// The sheet references of a chart's series records (their name, labels and
// value texts) and of its time values, when a sheet is renamed or deleted.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"

// The texts of a record that may name sheets: a bar or line record's name,
// values and labels; a point record's (scatter, 3-D scatter, bubble) name,
// labels and the values of each axis.
template <class Record>
auto SeriesSheetRefTexts(Record& record)
{
    if constexpr (requires { record.XValues; })
        return std::array<std::string*, 5>{&record.Name, &record.Labels, &record.XValues, &record.YValues,
                                           &record.ZValues};
    else
        return std::array<std::string*, 3>{&record.Name, &record.Values, &record.Labels};
}

// References to oldName follow the sheet to newName; true when any text changed.
template <class Record>
bool RenameSeriesSheetRefs(std::vector<Record>& records, std::string& timeValues, const std::string& oldName,
                           const std::string& newName)
{
    bool changed = false;
    for (Record& record : records)
        for (std::string* text : SeriesSheetRefTexts(record))
            changed |= CLO_Base::ApplyRenameSheetRef(*text, oldName, newName);
    changed |= CLO_Base::ApplyRenameSheetRef(timeValues, oldName, newName);
    return changed;
}

// References to the deleted sheet become "#REF!"; true when any text changed.
template <class Record>
bool DeleteSeriesSheetRefs(std::vector<Record>& records, std::string& timeValues, const std::string& name)
{
    bool changed = false;
    for (Record& record : records)
        for (std::string* text : SeriesSheetRefTexts(record))
            changed |= CLO_Base::ApplyDeleteSheetRef(*text, name);
    changed |= CLO_Base::ApplyDeleteSheetRef(timeValues, name);
    return changed;
}
