// The column type table: every dataframe column type id (0 to 20) with its
// display name, storage class (base type), default size and flags, and the
// reserved null values of the storage classes.
#pragma once

#include <bit>
#include <cstdint>

// Storage classes of cells.
enum ColumnBaseType : int32_t {
    BaseNull = 1,     // no cell data
    BaseInt = 2,      // int32
    BaseBigInt = 3,   // int64 (also date-times)
    BaseFloat = 4,    // float
    BaseBigFloat = 5, // double
    BaseText = 6,     // 64-bit heap offset + 16-bit length
};

// Type ids that code tests by name.
enum ColumnTypeId : int32_t {
    TypeDrop = 0,
    TypeNull = 1,
    TypeInt = 2,
    TypeBigInt = 3,
    TypeFloat = 4,
    TypeBigFloat = 5,
    TypeText = 6,
    TypeDatetime = 20,
    TypeCount = 21,
};

struct ColumnTypes {
    const char* TypeName;     // shown to the user ("BIG INT")
    int32_t TypeId;           // the row's own index
    const char* BaseTypeName; // descriptive only
    int32_t BaseType;         // ColumnBaseType
    // Cell width in bytes for fixed-width base types, the default maximum text
    // length for text types, 0 for the NULL base type.
    int32_t Width;
    bool IsNumeric;
    bool IsMedia; // each cell names an image, 3-D object or file
    const char* NameSuffix;
};

// Indexed by type id; ids outside 0..20 are not column types.
extern const ColumnTypes column_types_lookup[TypeCount];

inline bool IsColumnTypeId(int64_t typeId) { return typeId >= 0 && typeId < TypeCount; }
// Base type of a type id; 0 (no base type) for an id outside the table.
inline int32_t ColumnBaseTypeOf(int64_t typeId)
{
    return IsColumnTypeId(typeId) ? column_types_lookup[typeId].BaseType : 0;
}

// Null cells, compared as bit patterns (the float nulls are NaNs).
inline constexpr int32_t _null_value_int = INT32_MIN;
inline constexpr int64_t _null_value_bigint = INT64_MIN;
inline constexpr uint32_t _null_value_float_bits = 0xFFFFFFFFu;
inline constexpr uint64_t _null_value_bigfloat_bits = 0xFFFFFFFFFFFFFFFFull;
inline constexpr float _null_value_float = std::bit_cast<float>(_null_value_float_bits);
inline constexpr double _null_value_bigfloat = std::bit_cast<double>(_null_value_bigfloat_bits);
