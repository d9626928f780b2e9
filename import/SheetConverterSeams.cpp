// The stand-ins of the import folder's seams.
#include "import/SheetConverterSeams.h"

#include "data/ColumnTypes.h"
#include "data/FradSeams.h"
#include "data/IO_Frad.h"
#include "import/ImportNotices.h"
#include "sheets/SheetManager.h"

#include <atomic>
#include <cstdio>

namespace Blocks {

namespace {
constexpr int32_t kImage = 7;
constexpr int32_t kObject3D = 10;
} // namespace

const std::string MediaIngester::DefaultThumbCode = "|T:" + std::string(42, '0');

// Codes are stored column by column, so the code of row r in media column k sits at k * nbRows +
// r, the index that Code computes. Slots of other column types and of empty fields keep the empty
// string from assign.
void MediaIngester::ProcessList(const unsigned char* source, const std::vector<MediaInfoData>& columns,
                                uint64_t nbRows, const std::string& sourcePath, const std::string& dfName,
                                const std::string& outFolder)
{
    (void)sourcePath;
    (void)dfName;
    (void)outFolder;
    std::printf("Ingesting Media Columns\n");
    // Must come before the early return, or a call without input would leave the codes of the
    // previous run readable.
    Clear();
    if (!source || columns.empty() || nbRows == 0)
        return;
    m_nbRows = nbRows;
    m_nbColumns = columns.size();
    m_codes.assign(m_nbRows * m_nbColumns, std::string());
    for (size_t k = 0; k < columns.size(); ++k) {
        const MediaInfoData& column = columns[k];
        // Without the media subsystem a FILE cell keeps its path alone.
        if (column.TypeId != kImage && column.TypeId != kObject3D)
            continue;
        for (uint64_t r = 0; r < nbRows; ++r) {
            const uint64_t length = column.Lengths[r];
            if (length == 0)
                continue;
            const char* text = reinterpret_cast<const char*>(source + column.Starts[r]);
            std::string code;
            code.reserve(length);
            uint64_t begin = 0, end = length;
            // The length test keeps a field of one lone quote from counting as both its opening
            // and closing quote.
            if (length > 1 && text[0] == '"' && text[length - 1] == '"') {
                begin = 1;
                end = length - 1;
            }
            // Each doubled quote becomes one. For the 6 bytes "a""b" the loop runs from 1 to 4,
            // skips index 3 and yields a"b. Testing i + 1 against end keeps the closing quote out
            // of a pair.
            for (uint64_t i = begin; i < end; ++i) {
                code += text[i];
                if (text[i] == '"' && i + 1 < end && text[i + 1] == '"')
                    ++i;
            }
            m_codes[k * m_nbRows + r] = std::move(code);
        }
    }
}

const std::string& MediaIngester::Code(uint64_t row, size_t mediaColumn) const
{
    // Static, so the returned reference outlives the call. A reference into m_codes lasts only
    // until the next ProcessList or Clear.
    static const std::string none;
    if (row >= m_nbRows || mediaColumn >= m_nbColumns)
        return none;
    return m_codes[mediaColumn * m_nbRows + row];
}

void MediaIngester::Clear()
{
    m_codes.clear();
    m_nbRows = 0;
    m_nbColumns = 0;
}

} // namespace Blocks

namespace ExportSeams {

namespace {

bool StandInFinder(const std::string& sheetName, SheetLink& link)
{
    IO_Frad* frad = FradSeams::FindPaneReader(sheetName);
    if (!frad || !frad->IsConnected())
        return false;
    link.Frad = frad;
    // Stays empty when the sheet has no configuration, which ExportFrad takes as every column in
    // stored order.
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
