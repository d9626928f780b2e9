/*
 * Builds one JSON object in a string stream: the constructor starts it, and Text finishes it and
 * gives the string. Callers write a key and then its value, and lists are single values put
 * between a begin and an end. m_open records what was begun and not yet ended, which lets Text
 * close it from the innermost outwards. Text also gives up the JSON writer, so no value may be
 * written afterwards.
 */
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace DataServer {

ModelWriter::ModelWriter() : m_json(std::make_unique<JsonWriter>(m_out)) {}

ModelWriter::~ModelWriter() = default;

std::string ModelWriter::Text()
{
    // A second call finds the writer gone and gives the same text again.
    if (!m_json)
        return m_out.str();
    while (!m_open.empty()) {
        if (m_open.back())
            m_json->end();
        else
            m_json->end_array();
        m_open.pop_back();
    }
    m_json.reset(); // writes the closing brace
    return m_out.str();
}

bool ModelWriter::Listed(std::string_view key)
{
    // dataserver/web/model-keys.json, as the build reads it: sorted, which
    // its test holds it to.
    static const std::string_view kKeys[] = {
#include "dataserver/publish/ModelKeys.inc"
    };
    return std::binary_search(std::begin(kKeys), std::end(kKeys), key);
}

ModelWriter& ModelWriter::Key(const char* key)
{
    assert(Listed(key) && "a model key missing from dataserver/web/model-keys.json");
    m_json->add_name(key);
    return *this;
}

void ModelWriter::Bool(bool value) { m_json->add_elem(value); }

void ModelWriter::Number(double value) { m_json->add_elem(value); }

void ModelWriter::Float(float value) { m_json->add_elem(value); }

void ModelWriter::Measure(double value)
{
    if (!std::isfinite(value) || value > 1e15 || value < -1e15) {
        m_json->add_elem(0);
        return;
    }
    char text[32];
    // Nine digits drop the noise of binary fractions: 0.30000000000000004 is written as 0.3.
    std::snprintf(text, sizeof text, "%.9g", value);
    m_json->add_elem(std::strtod(text, nullptr));
}

void ModelWriter::String(const std::string& value) { m_json->add_elem(value); }

void ModelWriter::Color(int32_t color)
{
    if (color < 0) {
        Null();
        return;
    }
    char text[8];
    // The buffer holds exactly the number sign, six digits and the closing zero, and the mask
    // keeps the digits to six. 255 gives #0000ff.
    std::snprintf(text, sizeof text, "#%06x", unsigned(color) & 0xFFFFFFu);
    m_json->add_elem(text);
}

void ModelWriter::Null()
{
    // The writer gives null for a number that is none.
    m_json->add_elem(std::nan(""));
}

void ModelWriter::BeginObject()
{
    m_json->begin();
    m_open.push_back(true);
}

void ModelWriter::EndObject()
{
    m_json->end();
    // Needs a matching BeginObject: the model's own object is not in m_open, so an end too many
    // would pop from an empty list.
    m_open.pop_back();
}

void ModelWriter::BeginArray()
{
    m_json->begin_array();
    m_open.push_back(false);
}

void ModelWriter::EndArray()
{
    m_json->end_array();
    m_open.pop_back();
}

void ModelWriter::Numbers(const std::vector<double>& values)
{
    BeginArray();
    for (double v : values)
        Number(v);
    EndArray();
}

void ModelWriter::Texts(const std::vector<std::string>& texts)
{
    BeginArray();
    for (const std::string& t : texts)
        String(t);
    EndArray();
}

void ModelWriter::Colors(const std::vector<int32_t>& colors)
{
    BeginArray();
    for (int32_t c : colors)
        Color(c);
    EndArray();
}

} // namespace DataServer
