// Reads one whole JSON file (simdjson DOM) and copies values by key from the
// current object into typed variables; a missing key or a value of another
// kind leaves the variable as it was and is recorded in `error`.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <vector>

class JsonReader {
public:
    // Loads and parses the file; `valid` tells whether both succeeded. A file
    // larger than maxBytes (or than the parser can hold) is refused before
    // anything is read, with `error` CAPACITY.
    explicit JsonReader(const std::string& path, uint64_t maxBytes = UINT64_MAX);
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Scalars. True when a value was stored. Integers for int and char keep
    // their low 32 or 8 bits; unsigned targets refuse negative numbers.
    bool make_pair(const char* key, bool& target);
    bool make_pair(const char* key, char& target);
    bool make_pair(const char* key, int& target);
    bool make_pair(const char* key, long& target);
    bool make_pair(const char* key, unsigned long& target);
    bool make_pair(const char* key, float& target);
    bool make_pair(const char* key, double& target);
    bool make_pair(const char* key, std::string& target);

    // Lists: when the key holds an array the list is refilled with the
    // usable elements, in order, and the call returns true; otherwise the
    // list is left as it was and the call returns false.
    bool make_pair(const char* key, std::vector<int>& target);
    bool make_pair(const char* key, std::vector<long>& target);
    bool make_pair(const char* key, std::vector<float>& target);
    bool make_pair(const char* key, std::vector<double>& target);
    bool make_pair(const char* key, std::vector<std::string>& target);
    bool make_pair(const char* key, std::vector<std::vector<double>>& target);
    bool make_pair(const char* key, std::vector<std::vector<int>>& target);

    // A nested record, read by its serialize(JsonReader&) member from the
    // key's value. The record is replaced by a default record into which the
    // keys were read, so a key missing inside gives that field its default.
    // A missing key leaves the record as it was.
    template <class R>
        requires requires(R& r, JsonReader& j) { r.serialize(j); }
    bool make_pair(const char* key, R& record)
    {
        simdjson::dom::element value;
        if (!valid || !find(key, value))
            return false;
        const simdjson::dom::element saved = current;
        current = value;
        R fresh{};
        fresh.serialize(*this);
        current = saved;
        record = std::move(fresh);
        return true;
    }

    // A list of records from an array of objects; an element that is not an
    // object gives a default record.
    template <class R>
        requires requires(R& r, JsonReader& j) { r.serialize(j); }
    bool make_pair(const char* key, std::vector<R>& records)
    {
        simdjson::dom::element value;
        if (!valid || !find(key, value))
            return false;
        simdjson::dom::array array;
        if (value.get(array) != simdjson::SUCCESS) {
            error = simdjson::INCORRECT_TYPE;
            return false;
        }
        const simdjson::dom::element saved = current;
        records.clear();
        for (simdjson::dom::element item : array) {
            current = item;
            R fresh{};
            fresh.serialize(*this);
            records.push_back(std::move(fresh));
        }
        current = saved;
        return true;
    }

    // Looks key up in `current` (first match wins). Sets `error` to
    // SUCCESS, NO_SUCH_FIELD or INCORRECT_TYPE (current is not an object).
    bool find(const char* key, simdjson::dom::element& value);

    // The simdjson code of the last operation; SUCCESS after a read.
    simdjson::error_code error = simdjson::SUCCESS;
    // Where keys are looked up: the root after construction. Walkers of an
    // array may point it at each element and must restore it afterwards.
    simdjson::dom::element current;
    // Loaded and parsed without error; fixed at construction.
    bool valid = false;

private:
    template <class T> bool scalar(const char* key, T& target);
    template <class T> bool list(const char* key, std::vector<T>& target);

    simdjson::padded_string bytes;
    simdjson::dom::parser parser;
};
