// Data sheets fed from elsewhere: a table received from the data server
// becomes a live sheet's stored table (with its thumbnails and the CONNECT
// and GETTABLE calls of its step text), and a new cross-linked sheet is made
// from chosen columns of another sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteStream;

namespace ImplDF {

// What a server reply may ask to be written. Anything beyond is refused
// before a byte is written.
struct TableReplyLimits {
    uint64_t TableBytes = uint64_t(64) << 30; // cells and texts together
    uint64_t ThumbnailBytes = uint64_t(32) << 20;
    uint64_t Thumbnails = 1024;
    // The most of the reply's bytes handed to the file system in one write.
    uint64_t WritePiece = uint64_t(4) << 20;
};
TableReplyLimits& ReplyLimits();

} // namespace ImplDF

// Writes the table of a server reply ("GTS" or "GTP") as the sheet's stored
// table. True when the table and its side files were written; a reply that
// does not read, or asks for more than the limits, leaves the sheet's
// previous table and gives false.
bool DF_GetTable(const std::string& sheetName, ByteStream& reply, bool writeSteps);

// Makes the cross-linked sheet target from columns of source (display
// positions when displayOrder, else stored indices; empty means all) and
// writes its step text, with a group step when groupOperation is "Group Sum",
// "Group Average" or "Group Count".
void DF_CrossLink(const std::string& target, const std::string& source, std::vector<int64_t> columns,
                  std::string groupOperation, int32_t groupColumn, bool displayOrder);
