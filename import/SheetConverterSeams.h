// What the sheet converter and the CSV export need of subsystems above or
// beside this folder that are not built yet, and the stand-ins used until
// they are. This is the one list of the import folder's stand-ins:
//   MediaIngester (stand-in)  for the media subsystem's ingester: makes no
//                      thumbnails and opens no file. An IMAGE or 3DOBJECT
//                      cell's code is the cell's own text, so the cell is
//                      stored as text; a FILE cell gets no code, so only its
//                      path is stored.
//   Export sheet link  for the data sheet pane: finds the open pane's reader
//                      through FradSeams::FindPaneReader and the column order
//                      in the sheet registry; completion shows a status
//                      message instead of the pane's own handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IO_Frad;

namespace Blocks {

// One media column handed to the ingester: per written row, the byte offset
// of the cell's field in the source and its raw length (0: no field).
struct MediaInfoData {
    int32_t Column = 0;
    int32_t TypeId = 0;
    uint64_t* Starts = nullptr;
    uint64_t* Lengths = nullptr;
};

class MediaIngester {
public:
    // "|T:" and 42 '0': the thumbnail code that follows a FILE path whose
    // code is still the bare "|T:".
    static const std::string DefaultThumbCode;

    // Makes one code per written row and media column. The output folder,
    // name and source path are where the real ingester keeps its sprite
    // sheets and confines the files a cell may name.
    void ProcessList(const unsigned char* source, const std::vector<MediaInfoData>& columns, uint64_t nbRows,
                     const std::string& sourcePath, const std::string& dfName, const std::string& outFolder);
    // The code of written row r in media column k; empty when none was made.
    const std::string& Code(uint64_t row, size_t mediaColumn) const;
    void Clear();

private:
    std::vector<std::string> m_codes; // [k * nbRows + r]
    uint64_t m_nbRows = 0;
    size_t m_nbColumns = 0;
};

} // namespace Blocks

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
