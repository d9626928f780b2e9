// What the sheet converter and the CSV export need of subsystems above or
// beside this folder that are not built yet, and the stand-ins used until
// they are. This is the one list of the import folder's stand-ins:
//   Export sheet link  for the data sheet pane: finds the open pane's reader
//                      through FradSeams::FindPaneReader and the column order
//                      in the sheet registry; completion shows a status
//                      message instead of the pane's own handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IO_Frad;

namespace ExportSeams {

// The data sheet an export reads: its connected reader and its column order.
struct SheetLink {
    IO_Frad* Frad = nullptr;
    std::vector<int> ColumnOrder;
};

// Fills link for the configured data sheet of that name; false when there is
// none (the export then does nothing).
using SheetFinder = bool (*)(const std::string& sheetName, SheetLink& link);
// Runs on the main thread after every export that started: ok false with the
// reason when the file was not written. The pane leaves its busy state here.
using DoneHandler = void (*)(const std::string& sheetName, bool ok, const std::string& message);

// Installing null restores the stand-in.
void SetSheetFinder(SheetFinder finder);
void SetDoneHandler(DoneHandler handler);

bool FindSheet(const std::string& sheetName, SheetLink& link);
void ExportDone(const std::string& sheetName, bool ok, const std::string& message);

} // namespace ExportSeams
