// Typed look-ups on a simdjson DOM document; conversions follow one table
// shared by scalars and list elements.
#include "core/basics/JsonReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

using simdjson::error_code;
using simdjson::dom::element;
using simdjson::dom::element_type;

// Converts one JSON value into the target type, or says why it cannot.
error_code Convert(element e, bool& out)
{
    // Nothing but JSON true and false is accepted: 0, 1 and "true" all give INCORRECT_TYPE.
    if (e.type() != element_type::BOOL)
        return simdjson::INCORRECT_TYPE;
    // value_unsafe() skips simdjson's error check, here and in the overloads below, so the type
    // test has to come before it.
    out = e.get_bool().value_unsafe();
    return simdjson::SUCCESS;
}

// Signed targets accept any integer of the signed 64-bit range and keep its
// low bits; integers from 2^63 up are out of range.
template <class Low>
error_code ConvertSigned(element e, Low& out)
{
    // simdjson tags an integer UINT64 only when it does not fit the signed 64-bit type, so this
    // type test is the whole range check.
    if (e.type() == element_type::UINT64)
        return simdjson::NUMBER_OUT_OF_RANGE;
    if (e.type() != element_type::INT64)
        return simdjson::INCORRECT_TYPE;
    const uint64_t bits = static_cast<uint64_t>(e.get_int64().value_unsafe());
    using Unsigned = std::make_unsigned_t<Low>;
    // Narrowing goes through the unsigned type of the same width, which cuts the high bits: 300
    // read into a char becomes 300 - 256 = 44, and 4294967297 read into an int becomes 1.
    out = static_cast<Low>(static_cast<Unsigned>(bits));
    return simdjson::SUCCESS;
}

error_code Convert(element e, char& out) { return ConvertSigned(e, out); }
error_code Convert(element e, int& out) { return ConvertSigned(e, out); }
error_code Convert(element e, long& out) { return ConvertSigned(e, out); }

error_code Convert(element e, unsigned long& out)
{
    // Both integer tags are needed: values from 2^63 up arrive as UINT64, while smaller ones such
    // as 5 arrive as INT64 and may be negative.
    if (e.type() == element_type::UINT64) {
        out = e.get_uint64().value_unsafe();
        return simdjson::SUCCESS;
    }
    if (e.type() == element_type::INT64) {
        const int64_t v = e.get_int64().value_unsafe();
        if (v < 0)
            return simdjson::NUMBER_OUT_OF_RANGE;
        out = static_cast<unsigned long>(v);
        return simdjson::SUCCESS;
    }
    return simdjson::INCORRECT_TYPE;
}

error_code Convert(element e, double& out)
{
    // Integers count as numbers here, so a file may hold 5 where 5.0 is meant; beyond 2^53 they
    // are rounded to the nearest double.
    switch (e.type()) {
    case element_type::INT64: out = static_cast<double>(e.get_int64().value_unsafe()); return simdjson::SUCCESS;
    case element_type::UINT64: out = static_cast<double>(e.get_uint64().value_unsafe()); return simdjson::SUCCESS;
    case element_type::DOUBLE: out = e.get_double().value_unsafe(); return simdjson::SUCCESS;
    default: return simdjson::INCORRECT_TYPE;
    }
}

error_code Convert(element e, float& out)
{
    double wide = 0;
    const error_code code = Convert(e, wide);
    if (code == simdjson::SUCCESS)
        out = static_cast<float>(wide);
    return code;
}

// No number or bool is turned into text; the value must be a JSON string.
error_code Convert(element e, std::string& out)
{
    if (e.type() != element_type::STRING)
        return simdjson::INCORRECT_TYPE;
    out.assign(e.get_string().value_unsafe()); // keeps escaped zero bytes
    return simdjson::SUCCESS;
}

// An inner list of a list of lists: its usable elements, in order.
template <class T>
error_code Convert(element e, std::vector<T>& out)
{
    // Unusable elements are dropped without a placeholder, so later ones move up: [1, "a", 2] read
    // as ints gives {1, 2}. The result is SUCCESS even when nothing was kept.
    simdjson::dom::array array;
    if (e.get(array) != simdjson::SUCCESS)
        return simdjson::INCORRECT_TYPE;
    out.clear();
    for (element item : array) {
        T v{};
        if (Convert(item, v) == simdjson::SUCCESS)
            out.push_back(v);
    }
    return simdjson::SUCCESS;
}

} // namespace

JsonReader::JsonReader(const std::string& path, uint64_t maxBytes)
{
    // The pessimistic start value covers a failed open, seek or size query and a short read; the
    // branches below overwrite it only when they know better.
    error = simdjson::IO_ERROR;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0)
            size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            // The size is compared before the buffer is allocated, so an oversized file costs no
            // memory.
            if (static_cast<uint64_t>(size) > std::min<uint64_t>(maxBytes, parser.max_capacity())) {
                error = simdjson::CAPACITY;
            } else {
                try {
                    bytes = simdjson::padded_string(static_cast<size_t>(size));
                    if (std::fread(bytes.data(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size))
                        error = simdjson::SUCCESS;
                } catch (const std::bad_alloc&) {
                    error = simdjson::MEMALLOC;
                }
                if (error == simdjson::SUCCESS && size > 0 && bytes.data() == nullptr)
                    error = simdjson::MEMALLOC;
            }
        }
        std::fclose(file);
    }
    // An empty file gets this far with SUCCESS, and the parser then rejects it. The root stored in
    // `current` points into the document owned by `parser`, so it can be used only as long as this
    // reader exists.
    if (error == simdjson::SUCCESS)
        error = parser.parse(bytes).get(current);
    valid = error == simdjson::SUCCESS;
}

// Each look-up walks the object from its start, so the cost grows with the number of fields.
// `value` is written only on a match.
bool JsonReader::find(const char* key, simdjson::dom::element& value)
{
    simdjson::dom::object object;
    if (current.get(object) != simdjson::SUCCESS) {
        error = simdjson::INCORRECT_TYPE;
        return false;
    }
    const std::string_view wanted(key);
    // A linear scan in document order, so a repeated key yields its first value.
    for (auto field : object) {
        if (field.key == wanted) {
            value = field.value;
            error = simdjson::SUCCESS;
            return true;
        }
    }
    error = simdjson::NO_SUCH_FIELD;
    return false;
}

template <class T>
bool JsonReader::scalar(const char* key, T& target)
{
    // Returning before find keeps the load or parse error in `error`, and `current` is not touched
    // while it has no document behind it.
    if (!valid)
        return false;
    simdjson::dom::element value;
    if (!find(key, value))
        return false;
    // Conversion goes into a local, so a failed one leaves the caller's value, often a preset
    // default, as it was.
    T converted{};
    error = Convert(value, converted);
    if (error != simdjson::SUCCESS)
        return false;
    target = std::move(converted);
    return true;
}

template <class T>
bool JsonReader::list(const char* key, std::vector<T>& target)
{
    if (!valid)
        return false;
    simdjson::dom::element value;
    if (!find(key, value))
        return false;
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) {
        error = simdjson::INCORRECT_TYPE;
        return false;
    }
    // Clearing waits until the value is known to be an array. An empty array therefore empties the
    // list and returns true, while a missing key or another kind of value keeps the old contents.
    target.clear();
    // After the loop `error` tells how the last element fared.
    for (simdjson::dom::element item : array) {
        // A failed element is skipped and the loop goes on, so the return value, not `error`,
        // tells whether the list was filled: [1, "x"] as ints gives {1} and true with
        // INCORRECT_TYPE, ["x", 1] gives {1} and true with SUCCESS.
        T converted{};
        error = Convert(item, converted);
        if (error == simdjson::SUCCESS)
            target.push_back(std::move(converted));
    }
    return true;
}

// scalar and list are defined only in this source file, so these overloads are what instantiates
// them. A further value type needs a Convert overload above as well as its make_pair here and in
// the class.
bool JsonReader::make_pair(const char* key, bool& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, char& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, int& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, long& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, unsigned long& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, float& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, double& target) { return scalar(key, target); }
bool JsonReader::make_pair(const char* key, std::string& target) { return scalar(key, target); }

bool JsonReader::make_pair(const char* key, std::vector<int>& target) { return list(key, target); }
bool JsonReader::make_pair(const char* key, std::vector<long>& target) { return list(key, target); }
bool JsonReader::make_pair(const char* key, std::vector<float>& target) { return list(key, target); }
bool JsonReader::make_pair(const char* key, std::vector<double>& target) { return list(key, target); }
bool JsonReader::make_pair(const char* key, std::vector<std::string>& target) { return list(key, target); }
// Each inner array goes through the vector form of Convert, and an element that is not an array is
// left out: [[1], 5, [2]] gives {{1}, {2}}.
bool JsonReader::make_pair(const char* key, std::vector<std::vector<double>>& target) { return list(key, target); }
bool JsonReader::make_pair(const char* key, std::vector<std::vector<int>>& target) { return list(key, target); }
