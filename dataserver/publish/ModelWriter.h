// The one writer of the models the web page reads: every model the server
// sends (a dashboard, a pane, a page of rows, an answer) is one JSON object
// written through it, with each key one of dataserver/web/model-keys.json,
// the list the server's tests and the page's tests both read.
#pragma once

#include "core/basics/JsonWriter.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace DataServer {

class ModelWriter {
public:
    // Opens the model's object.
    ModelWriter();
    ~ModelWriter();
    ModelWriter(const ModelWriter&) = delete;
    ModelWriter& operator=(const ModelWriter&) = delete;

    // Closes every object and list still open and gives the model; the
    // writer takes nothing after it.
    std::string Text();

    // A member's name; one value, object or list follows. A key that is
    // not on the list stops a build with assertions: the page never reads it.
    ModelWriter& Key(const char* key);
    // The key is on the list of the page's model keys.
    static bool Listed(std::string_view key);

    void Bool(bool value);
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    void Int(T value)
    {
        m_json->add_elem(static_cast<long long>(value));
    }
    // A number, null when it is none (NaN or an infinity).
    void Number(double value);
    void Float(float value);
    // A number of a stored document (a size, a thickness): 0 when it is no
    // number or past a sensible size, else to nine significant digits.
    void Measure(double value);
    void String(const std::string& value);
    // "#rrggbb", null for no colour (a negative one).
    void Color(int32_t color);
    void Null();

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();

    // Lists of one kind of value.
    void Numbers(const std::vector<double>& values);
    void Texts(const std::vector<std::string>& texts);
    void Colors(const std::vector<int32_t>& colors);

    // Key then value, for the members of one value.
    void Field(const char* key, bool value) { Key(key).Bool(value); }
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    void Field(const char* key, T value)
    {
        Key(key).Int(value);
    }
    void Field(const char* key, double value) { Key(key).Number(value); }
    // A 4-byte float in its own shortest form.
    void Field(const char* key, float value) { Key(key).Float(value); }
    void Field(const char* key, const std::string& value) { Key(key).String(value); }
    void Field(const char* key, const char* value) { Key(key).String(value); }
    void ColorField(const char* key, int32_t color) { Key(key).Color(color); }
    void Field(const char* key, const std::vector<double>& values) { Key(key).Numbers(values); }
    void Field(const char* key, const std::vector<std::string>& texts) { Key(key).Texts(texts); }

private:
    std::ostringstream m_out;
    std::unique_ptr<JsonWriter> m_json;
    // Objects (true) and lists (false) open inside the model's own object.
    std::vector<bool> m_open;
};

} // namespace DataServer
