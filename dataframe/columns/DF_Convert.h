// Column type changes of a stored dataframe: between the numeric kinds, text
// to number, number to text, a text column's width, and the dispatcher the
// data sheet's column editing calls.
//
// Every change writes the new ".cTile" (and ".cMint" when texts change)
// beside the old one and swaps it in only once complete: a failure or an
// interruption before the swap leaves the dataframe as it was. The replaced
// files are removed once the new ones are in: a change leaves no file in the
// dataframe temp folder. On success the reader's type id, declared size, cell
// widths and offsets describe the new files, and its engines are open on
// them in access "r".
#pragma once

#include "core/system/ch_Tools.h"

#include <cstdint>
#include <string>

class IO_Frad;

namespace Blocks {

// What a change did beyond its bool result.
struct DFConvertReport {
    uint64_t Unparsed = 0;  // texts that held no number and became null
    bool ReplacedHeap = false; // the text heap was written again with the cells
};

// ---- Per-chunk workers ----

// dst[i] from src[i]: null stays null (bitwise), the rest converted; with
// rangeCheck, values not strictly inside the target's range become null.
// src and dst may be the same array when the widths agree. Always true.
template <class From, class To>
bool ImplDFConvertColumnNumeric(const From* source, To* destination, const From& sourceNull, const To& targetNull,
                                uint64_t count, bool rangeCheck);

// The decimal texts of count numbers, back to back; offsets[i] and
// lengths[i] (unaligned arrays are fine) get each text's heap offset from
// base and its length. A null becomes the null text (one zero byte).
// longest gets the longest text, at least 4.
template <class T>
AppCore::CharBuffer ImplDFConvertColumnToText(const T* cells, uint64_t* offsets, uint16_t* lengths, const T& null,
                                              uint64_t count, uint16_t& longest, uint64_t base);

// The texts of count cells cut to width bytes, back to back, numbered from
// base; input and output arrays may be the same.
AppCore::CharBuffer ImplDFConvertColumnText(const uint64_t* offsetsIn, const uint16_t* lengthsIn,
                                            const unsigned char* heap, uint64_t* offsetsOut, uint16_t* lengthsOut,
                                            uint64_t count, uint16_t width, uint64_t base);

// ---- Conversions ----
// False when nothing changed: a file that cannot be read or made, texts
// outside the heap, or an interruption; each failure prints one line.

template <class From, class To>
bool DFConvertColumnNumeric(IO_Frad* frad, int column, int newType, const From& sourceNull, const To& targetNull,
                            bool rangeCheck, DFConvertReport* report = nullptr);

// Texts that are not numbers become null; their count is printed and put in
// the report, so nothing is lost without notice.
template <class T>
bool DFConvertColumnToNum(IO_Frad* frad, int column, int newType, const T& null, DFConvertReport* report = nullptr);

// The column becomes TEXT with the longest text (at least 4) as its size.
template <class T>
bool DFConvertColumnToText(IO_Frad* frad, int column, const T& null, DFConvertReport* report = nullptr);

// A text column's declared size; lowering it cuts longer texts. False for a
// negative width or the width already declared.
bool DFConvertColumnText(IO_Frad* frad, int column, int width, DFConvertReport* report = nullptr);

// ---- Column editing ----

void DFModifyColumnName(IO_Frad* frad, int column, const std::string& name);

// Gives the column the type id newType (width: the text width when newType
// is TEXT). True when its type, size or data changed.
bool DFModifyColumnType(IO_Frad* frad, int column, int newType, int width, DFConvertReport* report = nullptr);

} // namespace Blocks
