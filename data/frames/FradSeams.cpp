// The stored dataframe reader's links to the layers above data/, with the
// stand-ins that answer until those layers install themselves.
#include "data/frames/FradSeams.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"

#include <atomic>

namespace FradSeams {
namespace {

FradHubFields HubStandIn() { return FradHubFields{}; }

IO_Frad* PaneStandIn(const std::string&) { return nullptr; }

// Stand-in for the number-format interpreter: a whole number with an empty or
// "General" code is rendered as General renders it; nothing else applies.
void FormatterStandIn(const std::string& value, const std::string& code, std::string& out, int&, bool&,
                      bool& applied)
{
    if (value.empty() || !(code.empty() || code == "General"))
        return;
    double number = 0.0;
    if (!MLib::MConvertCharsToFLT(&number, value.data(), value.size()))
        return;
    out = SLib::STR_FromNum(number, 0, 6, 15);
    applied = true;
}

std::atomic<HubReader> g_hub{&HubStandIn};
std::atomic<PaneReader> g_pane{&PaneStandIn};
std::atomic<CellFormatter> g_formatter{&FormatterStandIn};

} // namespace

void SetHubReader(HubReader reader) { g_hub = reader ? reader : &HubStandIn; }
void SetPaneReader(PaneReader reader) { g_pane = reader ? reader : &PaneStandIn; }
void SetCellFormatter(CellFormatter formatter) { g_formatter = formatter ? formatter : &FormatterStandIn; }
bool HubReaderIsStandIn() { return g_hub.load() == &HubStandIn; }
bool PaneReaderIsStandIn() { return g_pane.load() == &PaneStandIn; }
bool CellFormatterIsStandIn() { return g_formatter.load() == &FormatterStandIn; }

FradHubFields HubFields() { return g_hub.load()(); }
IO_Frad* FindPaneReader(const std::string& sheetName) { return g_pane.load()(sheetName); }
void FormatCell(const std::string& value, const std::string& code, std::string& out, int& colour, bool& colourSet,
                bool& applied)
{
    g_formatter.load()(value, code, out, colour, colourSet, applied);
}

} // namespace FradSeams
