// The stand-ins of the import folder's seams.
#include "import/convert/SheetConverterSeams.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "import/csv/ImportNotices.h"
#include "sheets/project/SheetManager.h"

#include <atomic>
#include <cstdio>

namespace ExportSeams {

namespace {

bool StandInFinder(const std::string& sheetName, SheetLink& link)
{
    IO_Frad* frad = FradSeams::FindPaneReader(sheetName);
    if (!frad || !frad->IsConnected())
        return false;
    link.Frad = frad;
    // Cleared first because the caller may reuse a link; without a registry or configuration the
    // call still succeeds, with an empty order.
    link.ColumnOrder.clear();
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        if (Blocks::DataSConfig* config = sheets->GetDSheetP(sheetName))
            link.ColumnOrder = config->GetFilledColOrder();
    return true;
}

void StandInDone(const std::string& sheetName, bool ok, const std::string& message)
{
    Blocks::ImportStatus(ok ? "Export of " + sheetName + " completed" : message, ok ? 0x29DDAB : 0xFF0000, 3.0);
}

std::atomic<SheetFinder> g_finder{StandInFinder};
std::atomic<DoneHandler> g_done{StandInDone};

} // namespace

void SetSheetFinder(SheetFinder finder) { g_finder = finder ? finder : StandInFinder; }
void SetDoneHandler(DoneHandler handler) { g_done = handler ? handler : StandInDone; }

bool FindSheet(const std::string& sheetName, SheetLink& link) { return g_finder.load()(sheetName, link); }
void ExportDone(const std::string& sheetName, bool ok, const std::string& message)
{
    g_done.load()(sheetName, ok, message);
}

} // namespace ExportSeams
