// The rows of a reader's COPY TO as PostgreSQL sends them, one message at a
// time, in text or binary form, added to the result's columns. What comes is
// read only as far as it says it reaches: a row of other than the result's
// width, a cell whose length is not its type's or that runs past its
// message, a message after the end mark does not read.
#pragma once

#include "dataserver/store/ResultTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DataServer::Postgres {

// Types whose binary form CopyRows reads: a COPY is binary only when every
// column's is.
bool BinaryReadable(uint32_t oid);

class CopyRows {
public:
    explicit CopyRows(bool binaryForm = false) : binary(binaryForm) {}

    // The cells of one message of the COPY added to the columns, whose
    // types' oids are oids: false when it does not read; row says whether
    // it held a row (not the header alone or the end mark), added the bytes
    // its cells take in the result.
    bool Line(const char* line, size_t size, std::vector<ResultColumn>& columns, const std::vector<uint32_t>& oids,
              bool& row, uint64_t& added);

    bool binary;

private:
    bool BinaryLine(const unsigned char* at, size_t size, std::vector<ResultColumn>& columns,
                    const std::vector<uint32_t>& oids, bool& row, uint64_t& added);

    bool m_headed = false;
    bool m_ended = false;
    std::string m_cellText;
};

} // namespace DataServer::Postgres
