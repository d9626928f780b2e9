// The column type table.
#include "data/values/ColumnTypes.h"

// Maps a column type id to its storage traits by plain array position, so a row's place must equal
// its TypeId: ColumnBaseTypeOf(20) reads the DATETIME row and gives BaseBigInt, 8 bytes wide.
// Inserting or reordering rows would silently retype columns. A surplus row fails to compile, but
// a short list is zero-filled, leaving a null TypeName and base type 0. TEXT's 65535 is the
// largest length its 16-bit cell field can hold.
const ColumnTypes column_types_lookup[TypeCount] = {
    {"DROP", 0, "NULL", BaseNull, 0, false, false, ""},
    {"NULL", 1, "NULL", BaseNull, 0, false, false, ""},
    {"INT", 2, "INT", BaseInt, 4, true, false, ""},
    {"BIG INT", 3, "BIGINT", BaseBigInt, 8, true, false, ""},
    {"FLOAT", 4, "FLOAT", BaseFloat, 4, true, false, ""},
    {"BIG FLOAT", 5, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"TEXT", 6, "TEXT", BaseText, 65535, false, false, ""},
    {"IMAGE", 7, "TEXT", BaseText, 1024, false, true, "_ImagePath"},
    {"LONGITUDE", 8, "BIGFLOAT", BaseBigFloat, 8, true, false, "_Longitude"},
    {"LATITUDE", 9, "BIGFLOAT", BaseBigFloat, 8, true, false, "_Latitude"},
    {"3DOBJECT", 10, "TEXT", BaseText, 2048, false, true, ""},
    {"FILE", 11, "TEXT", BaseText, 2048, false, true, "_File"},
    {"URL", 12, "TEXT", BaseText, 2048, false, false, ""},
    {"XCORD", 13, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"YCORD", 14, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"ZCORD", 15, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"XPERC", 16, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"YPERC", 17, "BIGFLOAT", BaseBigFloat, 8, true, false, ""},
    {"NOTE3D", 18, "TEXT", BaseText, 4096, false, false, ""},
    {"NOTE2D", 19, "TEXT", BaseText, 4096, false, false, ""},
    {"DATETIME", 20, "BIGINT", BaseBigInt, 8, true, false, ""},
};
