// The reading of the parse tree's nodes.
#include "dataserver/store/PostgresGrammarTree.h"

#include "dataserver/store/DataStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace DataServer::Grammar {

// The member of an object node; false when the node is no object or lacks it.
bool Member(const Node& node, std::string_view key, Node& out)
{
    simdjson::dom::object object;
    return node.get(object) == simdjson::SUCCESS && object[key].get(out) == simdjson::SUCCESS;
}

bool Items(const Node& node, simdjson::dom::array& out) { return node.get(out) == simdjson::SUCCESS; }

std::string_view TextOf(const Node& node)
{
    std::string_view text;
    return node.get(text) == simdjson::SUCCESS ? text : std::string_view();
}

// The text of a String node, lower case; empty for any other node.
std::string StringValue(const Node& node)
{
    Node string, value;
    return Member(node, "String", string) && Member(string, "sval", value) ? LowerAscii(std::string(TextOf(value)))
                                                                            : std::string();
}

// The last name of a list of names (a function's or an operator's: the
// schema, if any, comes before it).
std::string LastName(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    if (!Member(node, key, names) || !Items(names, items) || items.size() == 0)
        return {};
    return StringValue(items.at(items.size() - 1).value_unsafe());
}

namespace {
thread_local int t_depth = 0;
thread_local bool t_overflowed = false;
} // namespace

Descent::Descent() : m_tooDeep(++t_depth > kMaxDescent)
{
    if (m_tooDeep)
        t_overflowed = true;
}

Descent::~Descent() { --t_depth; }

bool Descent::Overflowed() { return t_overflowed; }

void Descent::Restart() { t_overflowed = false; }

std::string TooDeepRefusal()
{
    return "The statement is refused: it nests deeper than " + std::to_string(kMaxDescent) +
           " levels, more than the guard reads on PostgreSQL";
}

// The characters of a constant (a literal, a cast of one, or an ARRAY[...]
// of them), or -1 for anything else.
int64_t ConstantSize(const Node& node)
{
    const Descent descent;
    if (descent.TooDeep())
        return -1;
    Node inner;
    if (Member(node, "TypeCast", inner)) {
        Node argument;
        return Member(inner, "arg", argument) ? ConstantSize(argument) : -1;
    }
    if (Member(node, "A_ArrayExpr", inner)) {
        Node elements;
        simdjson::dom::array items;
        int64_t size = 2;
        if (!Member(inner, "elements", elements))
            return size;
        if (!Items(elements, items))
            return -1;
        for (const Node item : items) {
            const int64_t one = ConstantSize(item);
            if (one < 0)
                return -1;
            size += one + 1;
        }
        return size;
    }
    if (!Member(node, "A_Const", inner))
        return -1;
    for (const char* kind : {"sval", "bsval", "fval"}) {
        Node value, text;
        if (Member(inner, kind, value) && Member(value, kind, text))
            return int64_t(TextOf(text).size());
    }
    return 8; // an integer, a boolean or NULL
}

// The text of a String node as the parser keeps it (an unquoted name is
// lower case already); empty for any other node.
std::string RawString(const Node& node)
{
    Node string, value;
    return Member(node, "String", string) && Member(string, "sval", value) ? std::string(TextOf(value))
                                                                            : std::string();
}

std::string RawMember(const Node& node, std::string_view key)
{
    Node value;
    return Member(node, key, value) ? std::string(TextOf(value)) : std::string();
}

bool Flag(const Node& node, std::string_view key)
{
    Node value;
    bool set = false;
    return Member(node, key, value) && value.get(set) == simdjson::SUCCESS && set;
}

// Every name of a list of names joined by dots (a schema, then the name).
std::string QualifiedName(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    std::string joined;
    if (Member(node, key, names) && Items(names, items))
        for (const Node item : items)
            joined += (joined.empty() ? "" : ".") + StringValue(item);
    return joined;
}

// The names of a list of String nodes, as kept (empty for another node,
// such as the `*` of `t.*`).
std::vector<std::string> RawNames(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    std::vector<std::string> out;
    if (Member(node, key, names) && Items(names, items))
        for (const Node item : items)
            out.push_back(RawString(item));
    return out;
}

bool Lists(const std::string_view* begin, const std::string_view* end, std::string_view name)
{
    return std::find(begin, end, name) != end;
}

// The integer a constant (or a cast of one) holds; -1 for anything else.
int64_t IntegerConstant(const Node& node)
{
    const Descent descent;
    if (descent.TooDeep())
        return -1;
    Node inner, value, number;
    if (Member(node, "TypeCast", inner))
        return Member(inner, "arg", value) ? IntegerConstant(value) : -1;
    int64_t out = -1;
    if (Member(node, "A_Const", inner) && Member(inner, "ival", value)) {
        if (!Member(value, "ival", number))
            return 0; // the parser leaves 0 out
        return number.get(out) == simdjson::SUCCESS ? std::max<int64_t>(out, 0) : -1;
    }
    // A number written with a point or an exponent, or past an integer's
    // range (1e6, 2.5, 10000000000): PostgreSQL rounds it where it takes
    // an integer, and this is at least that.
    if (Member(node, "A_Const", inner) && Member(inner, "fval", value) && Member(value, "fval", number)) {
        const double read = std::strtod(std::string(TextOf(number)).c_str(), nullptr);
        if (!std::isfinite(read))
            return -1;
        return int64_t(std::clamp(std::ceil(read), 0.0, double(int64_t(1) << 52)));
    }
    return -1;
}

// The text a constant holds, or nothing.
std::optional<std::string> TextConstant(const Node& node)
{
    const Descent descent;
    if (descent.TooDeep())
        return std::nullopt;
    Node inner, value, text;
    if (Member(node, "TypeCast", inner))
        return Member(inner, "arg", value) ? TextConstant(value) : std::nullopt;
    if (Member(node, "A_Const", inner) && Member(inner, "sval", value) && Member(value, "sval", text))
        return std::string(TextOf(text));
    return std::nullopt;
}

bool Kind(const Node& node, std::string_view& kind, Node& value)
{
    simdjson::dom::object object;
    if (node.get(object) != simdjson::SUCCESS || object.size() != 1)
        return false;
    kind = (*object.begin()).key;
    value = (*object.begin()).value;
    return true;
}

std::vector<Node> ListOf(const Node& node, std::string_view key)
{
    Node list;
    simdjson::dom::array items;
    std::vector<Node> out;
    if (Member(node, key, list) && Items(list, items))
        for (const Node item : items)
            out.push_back(item);
    return out;
}

} // namespace DataServer::Grammar
