// Edits of a stored dataframe on disk: the shared pieces of the rewrites
// (part counts, bulk copies over the pool, offset shifts, number scanning),
// the cell edit and the column deletion. The column type changes live in
// DF_Convert.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IO_Frad;

namespace Blocks {

// ---- Splitting work over the pool ----

// Parts a rewrite may spread its rows over: the pool's idle workers - 3
// (negative when fewer are idle; below 2 means "one piece on this thread").
int DFPartCount();
// Thread count of the bulk copies for a part count: k, 1 in place of less.
int DFCopyThreads(int parts);

// Runs part(0) .. part(count - 1) on this thread and pool workers and returns
// when all have ended; this thread takes part, so a rewrite started from a
// pool worker never waits on a queue its own pool cannot serve.
void DFRunParts(uint64_t count, const std::function<void(uint64_t)>& part);

// Part boundaries of a bulk copy: one part for fewer than 2 threads, else
// min(threads, ceil(length / 262,144,000)) parts by an even split.
std::vector<uint64_t> ImplMemCpyParts(uint64_t length, int threads);
// Copies length bytes between non-overlapping ranges in those parts.
void ImplMemCpy(unsigned char* destination, const unsigned char* source, uint64_t length, int threads);

// destination[i] = source[i] + amount (wrapping), for i below count; the two
// may be the same array.
template <class T>
void ImplAdjustBufferValuesAdd(T* source, T* destination, T amount, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        destination[i] = source[i] + amount;
}

// Adds amount (wrapping) to count 64-bit heap offsets stored from at, which
// need not be aligned (a column's offsets start wherever the column does).
void ImplShiftOffsets(unsigned char* at, uint64_t count, uint64_t amount);

// ---- Number scanning ----

// Fills the byte classes the text-to-number parsing reads: 2 for "+", "-",
// "." and lower-case "e", 3 for digits, 4 for space and tab, 0 otherwise.
void ImplSetupBMTable();
unsigned char ImplBMClass(unsigned char byte);

// The longest cell text the parsers look at; longer texts are not numbers.
inline constexpr uint64_t DFMaxNumberText = 1024;

// Checks one text and writes its significant characters, zero-terminated,
// to out (DFMaxNumberText + 1 bytes): integer characters (a "-" and the
// digits, "," dropped), then the fraction digits, then the exponent
// characters. False for anything that is not a plain decimal number.
bool ImplPreprocessINT(const char* first, const char* last, char* out, uint64_t& integerChars,
                       uint64_t& fractionDigits, uint64_t& exponentChars);
// The floating form: every remaining byte a number character or ",".
bool ImplPreprocessFLT(const char* first, const char* last, char* out, uint64_t& count);

// Parse count texts (heap + offsets[i], lengths[i] bytes) into out. Empty
// texts, the null text (one zero byte) and unparsable texts give the null
// value. Returns the number of cells that held a text but no number, so no
// conversion loses data without saying so.
template <class T>
uint64_t ImplDFConvertColumnToINT(T* out, const uint64_t* offsets, const uint16_t* lengths,
                                  const unsigned char* heap, const T& null, uint64_t count);
template <class T>
uint64_t ImplDFConvertColumnToFLT(T* out, const uint64_t* offsets, const uint16_t* lengths,
                                  const unsigned char* heap, const T& null, uint64_t count);

// ---- Cell edit ----

// Replaces one cell (stored row, file column) with a value given as text.
// 0 written (or a column without cells); 1 failure (out of range, a file
// that cannot be written, no temp file), the dataframe unchanged; 2 refused:
// an INT or BIGINT cell whose non-empty value is not a number.
int DFModifyCell(IO_Frad* frad, uint64_t row, uint64_t column, const std::string& value);

// ---- Column deletion ----

// Deletes the listed columns (any order, repeats and unknown numbers
// ignored). The dataframe's five files are first moved into folder under
// name (".cTile", ".cSort", "_" + name + ".cSort", ".cFilt", ".cMint"), where
// they stay as the undo copy; new files holding the kept columns take their
// paths. 0 done; 1 the files could not be moved aside or the new ones not be
// made: nothing was deleted and the old files are back in place; 2 an empty
// list, folder or name. On 0 and 1 columnMap gets each old column's new
// number or -1 (on 1 every column keeps its number).
int DFDeleteColumns(IO_Frad* frad, std::vector<long> columns, std::string folder, std::string name,
                    std::vector<long>& columnMap);

} // namespace Blocks
