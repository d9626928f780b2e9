// The sheet references of a chart's series records (their Name, Values and
// Labels texts) and of its time values, when a sheet is renamed or deleted.
#pragma once

#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"

// References to oldName follow the sheet to newName; true when any text changed.
template <class Record>
bool RenameSeriesSheetRefs(std::vector<Record>& records, std::string& timeValues, const std::string& oldName,
                           const std::string& newName)
{
    bool changed = false;
    for (Record& record : records) {
        changed |= CLO_Base::ApplyRenameSheetRef(record.Name, oldName, newName);
        changed |= CLO_Base::ApplyRenameSheetRef(record.Values, oldName, newName);
        changed |= CLO_Base::ApplyRenameSheetRef(record.Labels, oldName, newName);
    }
    changed |= CLO_Base::ApplyRenameSheetRef(timeValues, oldName, newName);
    return changed;
}

// References to the deleted sheet become "#REF!"; true when any text changed.
template <class Record>
bool DeleteSeriesSheetRefs(std::vector<Record>& records, std::string& timeValues, const std::string& name)
{
    bool changed = false;
    for (Record& record : records) {
        changed |= CLO_Base::ApplyDeleteSheetRef(record.Name, name);
        changed |= CLO_Base::ApplyDeleteSheetRef(record.Values, name);
        changed |= CLO_Base::ApplyDeleteSheetRef(record.Labels, name);
    }
    changed |= CLO_Base::ApplyDeleteSheetRef(timeValues, name);
    return changed;
}
