// Streams one compact JSON document (no whitespace between tokens) to an
// output stream; the writer's lifetime is the document's root object.
#pragma once

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    // Writes "{"; the destructor writes the closing "}". The text reaches
    // the stream in large pieces, all of it by the end of the destructor.
    // The stream must outlive the writer; flushing and closing it are the
    // caller's.
    explicit JsonWriter(std::ostream& out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // A member name: a comma when a value precedes, then "key":.
    void add_name(const char* key);

    void add_elem(bool value);
    // The byte's value as a signed integer ('D' is 68, 0xFF is -1).
    void add_elem(char value);
    // Up to the first zero byte, with JSON escapes.
    void add_elem(const std::string& value);
    void add_elem(const char* value);
    void add_elem(int value);
    void add_elem(unsigned int value);
    void add_elem(long value);
    void add_elem(unsigned long value);
    void add_elem(long long value);
    void add_elem(unsigned long long value);
    // Shortest text that reads back as the same float or double; NaN and
    // infinities, which JSON cannot hold, are written as null.
    void add_elem(float value);
    void add_elem(double value);

    // An inner list of a list of lists, as an array (an empty one as []).
    template <class T>
    void add_elem(const std::vector<T>& values)
    {
        begin_array();
        for (const T& v : values)
            add_elem(v);
        end_array();
    }

    void begin();
    void end();
    void begin_array();
    void end_array();

    // One scalar member: add_name then add_elem, so that one serialize
    // template serves both the writer and the reader.
    // The writer type W is a template parameter so that the check waits for
    // the use, when the class is complete (clang checks it at once otherwise).
    template <class T, class W = JsonWriter>
        requires requires(W& w, const T& v) { w.add_elem(v); }
    void make_pair(const char* key, const T& value)
    {
        add_name(key);
        add_elem(value);
    }

    // A list member; an empty list writes nothing at all, not even its key.
    template <class T>
    void make_pair(const char* key, const std::vector<T>& values)
    {
        if (values.empty())
            return;
        add_name(key);
        begin_array();
        for (const T& v : values)
            add_elem(v);
        end_array();
    }

    // A nested record: "key":{...} with the record's own keys, written by
    // its serialize(JsonWriter&) member.
    template <class R, class W = JsonWriter>
        requires requires(R& r, W& w) { r.serialize(w); }
    void make_pair(const char* key, R& record)
    {
        add_name(key);
        begin();
        record.serialize(*this);
        end();
    }

    // A list of records as an array of objects; an empty list writes nothing.
    template <class R, class W = JsonWriter>
        requires requires(R& r, W& w) { r.serialize(w); }
    void make_pair(const char* key, std::vector<R>& records)
    {
        if (records.empty())
            return;
        add_name(key);
        begin_array();
        for (R& r : records) {
            begin();
            r.serialize(*this);
            end();
        }
        end_array();
    }

    // Appends value as a quoted JSON string to text: escapes applied, cut at
    // the first zero byte, and malformed UTF-8 replaced by U+FFFD so that a
    // strict reader still accepts the document.
    static void AppendQuoted(std::string& text, std::string_view value);

private:
    void comma();
    void put(std::string_view text);
    void flush();
    template <class T> void number(T value);

    std::ostream& out;
    char scratch[256];
    bool needs_comma = false;
    std::string quoted; // reused for each string, written in one piece
    // Written text not yet handed to the stream; the destructor hands over the rest.
    static constexpr size_t kFlushBytes = 64 * 1024;
    std::string pending;
};
