// Compact JSON output: number text through std::to_chars (no locale), strings
// escaped and assembled before one write.
#include "core/basics/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/basics/Utf8.h"

JsonWriter::JsonWriter(std::ostream& out) : out(out)
{
    std::memset(scratch, 0, sizeof scratch);
    put("{");
}

JsonWriter::~JsonWriter()
{
    put("}");
    flush();
}

void JsonWriter::comma()
{
    if (needs_comma)
        put(",");
}

void JsonWriter::put(std::string_view text)
{
    // Tokens gather in a buffer that goes to the stream in large pieces: a
    // chart file's key frames are a million small tokens, and a stream call
    // per token costs more than the token.
    pending.append(text);
    if (pending.size() >= kFlushBytes)
        flush();
}

void JsonWriter::flush()
{
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    pending.clear();
}

void JsonWriter::add_name(const char* key)
{
    comma();
    // Keys are plain names; quoting them like values costs nothing for those
    // and keeps the document valid if a caller's name holds a quote.
    quoted.clear();
    AppendQuoted(quoted, key ? key : "");
    quoted.push_back(':');
    put(quoted);
    needs_comma = false;
}

void JsonWriter::add_elem(bool value)
{
    comma();
    put(value ? "true" : "false");
    needs_comma = true;
}

void JsonWriter::add_elem(char value)
{
    number(static_cast<int>(static_cast<signed char>(value)));
}

void JsonWriter::add_elem(const std::string& value)
{
    add_elem(value.c_str());
}

void JsonWriter::add_elem(const char* value)
{
    comma();
    quoted.clear();
    AppendQuoted(quoted, value ? value : "");
    put(quoted);
    needs_comma = true;
}

void JsonWriter::add_elem(int value) { number(value); }
void JsonWriter::add_elem(unsigned int value) { number(value); }
void JsonWriter::add_elem(long value) { number(value); }
void JsonWriter::add_elem(unsigned long value) { number(value); }
void JsonWriter::add_elem(long long value) { number(value); }
void JsonWriter::add_elem(unsigned long long value) { number(value); }
void JsonWriter::add_elem(float value) { number(value); }
void JsonWriter::add_elem(double value) { number(value); }

template <class T>
void JsonWriter::number(T value)
{
    // std::to_chars without a format gives the shortest round-trip text of
    // the value's own type, plain unless exponent notation is shorter. The
    // comma goes in the same write: long number lists are most of a chart
    // file with key frames.
    char* const text = scratch + 1;
    auto [end, ec] = std::to_chars(text, scratch + sizeof scratch, value);
    bool representable = ec == std::errc();
    if constexpr (std::is_floating_point_v<T>)
        representable = representable && std::isfinite(value);
    if (!representable) {
        std::memcpy(text, "null", 4);
        end = text + 4;
    }
    char* start = text;
    if (needs_comma)
        *--start = ',';
    put(std::string_view(start, static_cast<size_t>(end - start)));
    needs_comma = true;
}

void JsonWriter::begin()
{
    comma();
    put("{");
    needs_comma = false;
}

void JsonWriter::end()
{
    put("}");
    needs_comma = true;
}

void JsonWriter::begin_array()
{
    comma();
    put("[");
    needs_comma = false;
}

void JsonWriter::end_array()
{
    put("]");
    needs_comma = true;
}

void JsonWriter::AppendQuoted(std::string& text, std::string_view value)
{
    static const char hex[] = "0123456789abcdef";
    const size_t zero = value.find('\0');
    if (zero != std::string_view::npos)
        value = value.substr(0, zero);
    text.push_back('"');
    for (size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const size_t length = SLib::Utf8SequenceLength(value, i);
            if (length == 0) {
                text.append("\xEF\xBF\xBD"); // U+FFFD for one malformed byte
                ++i;
            } else {
                text.append(value.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': text.append("\\\""); break;
        case '\\': text.append("\\\\"); break;
        case 8: text.append("\\b"); break;
        case 9: text.append("\\t"); break;
        case 10: text.append("\\n"); break;
        case 12: text.append("\\f"); break;
        case 13: text.append("\\r"); break;
        default:
            if (c < 32) {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                text.append(escape, sizeof escape);
            } else {
                text.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    text.push_back('"');
}
