// What a reader's statement may call on PostgreSQL, one row per function
// with the facts the guard weighs it by: how its cost grows, what it makes
// of its arguments, the digits of the number it gives, and how it reads
// its arguments. The operators and the types a statement may make values
// of are listed beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace DataServer::Grammar {

// How a call's cost grows with its arguments.
enum class Cost {
    Linear,
    ShortSecond, // the product of the first two arguments' sizes, unless the second is a short constant
    ShortEither, // ... unless either of the first two is
};

// What a call makes of its arguments' sizes.
enum class Makes {
    Sum,         // at most the sum of its arguments
    Number,      // a number, a digest or a name: short whatever it reads
    Character,   // one character
    Gathered,    // a value gathered over rows
    Repeat,      // the first argument times a constant count
    Pad,         // a constant length of characters
    Fill,        // an array of constant dimensions
    Format,      // its format's conversions of the arguments they name, and its widths
    JoinedWith,  // the arguments with the first between each
    Replaced,    // the first with each match replaced by the third
    ArrayText,   // an array's elements with a separator between each
    CharOf,      // a number or a time written by a pattern
    Elements,    // an element of its own per character
    Escaped,     // an escape of six characters per character at most
    Doubled,     // each character doubled at most
    Translated,  // each character of the first replaced by one of the third's (of up to 4 bytes)
    JsonbOf,     // jsonb of a value: its binary form, about six times its text
    Jsonb,       // jsonb made of jsonb and values
};

// The digits of the number a call gives, and the work it takes for them.
enum class Digits {
    AsBytes, // as many as its bytes
    Kept,    // its argument's, and a few (a sum over rows)
    Scaled,  // its argument's, and a scale of up to 2,000
    Product, // the product of its two arguments' digits (div, mod, power, log)
    Square,  // the square of its argument's digits (sqrt, exp, ln)
};

// How a call reads its arguments.
enum class Reads {
    Whole,  // every byte, in one step no cancel reaches
    Header, // the header alone (a count, a size)
    ByRow,  // a row at a time, looking for a cancel between them
};

struct ReaderFunction {
    std::string_view name;
    Cost cost;
    Makes makes;
    Digits digits;
    Reads reads;
};

struct ReaderOperator {
    std::string_view name;
    Cost cost;
};

// Every function and operator a reader may call.
std::span<const ReaderFunction> ReaderFunctions();
std::span<const ReaderOperator> ReaderOperators();

// The row of a function or an operator by its name (lower case); null
// where a reader may not call it.
const ReaderFunction* ListedFunction(std::string_view name);
const ReaderOperator* ListedOperator(std::string_view name);

// An operator that gives true or false (a comparison, a match, a
// containment): the only kind PostgreSQL applies over ANY and ALL.
bool ComparingOperator(std::string_view name);

// A comparison, which reads at most the shorter of its sides.
bool OrderingOperator(std::string_view name);

// A function that gives a set of rows.
bool SetReturning(std::string_view name);

// An operator whose unsafe pairs of types the guard schema shadows: a
// schema named with one would pass the shadow by.
bool ShadowedOperator(std::string_view name);

// A multiplying call runs only when its multiplying argument (for the
// containments: either side) is a constant of at most this many
// characters, which keeps its cost within a small multiple of the other's.
constexpr size_t kMaxProductConstant = 32;

// The types a statement may make values of; of those, the ones made only
// from a short constant or a stored cell; and pg_catalog's other types,
// which a statement may name as a function.
bool ReaderType(std::string_view name);
bool TypeFromShortValue(std::string_view name);
bool OtherType(std::string_view name);
constexpr size_t kMaxReadConstant = 1 << 20;

// A reader's statement makes calls of at most this weight: a function's
// call or a cast weighs kCallWeight, an operator's kOperatorWeight.
// PostgreSQL evaluates one row's expressions without looking for a cancel
// between their calls, so each call over a long value adds its time to
// what no time limit ends; an operator reads its sides once, which the
// bound of one row's reads holds already.
constexpr size_t kCallWeight = 8;
constexpr size_t kOperatorWeight = 1;
constexpr size_t kMaxCallWeight = 64 * kCallWeight;

} // namespace DataServer::Grammar
