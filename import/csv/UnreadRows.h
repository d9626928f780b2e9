// The rows of a delimited text the import cannot read whole: too few or too
// many fields (an unterminated quote leaves one long field), or a value that
// does not fit its column. Such rows are still uploaded -- their unread cells
// empty, their extra fields cut -- so the user is told how many there are and
// where, before the upload goes ahead.
#pragma once

#include "import/csv/ImportRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Blocks {

struct UnreadRows {
    // Rows flagged by the diagnostic that are neither dropped nor the header.
    uint64_t Count = 0;
    uint64_t TooFew = 0;
    uint64_t TooMany = 0;
    uint64_t Mismatch = 0;
    // The 1-based line numbers in the text where the first few of them start.
    std::vector<uint64_t> FirstLines;

    // "3 rows could not be read whole ..."; empty when every row reads.
    std::string Notice() const;
};

// Counts the unread rows of the record's flags. rowStarts holds the byte
// offset of each of the nbRows rows in content (of size bytes, with the
// reader's newline form); a row whose start lies outside the content is
// counted, and its line number taken as its row number.
UnreadRows FindUnreadRows(const SheetImportData& record, const uint64_t* rowStarts, uint64_t nbRows,
                          const unsigned char* content, uint64_t size, int newlineForm, size_t firstFew = 5);

} // namespace Blocks
