// The parse tree libpg_query gives a reader's statement, as JSON read by
// simdjson: the reading of its nodes the guard's parts share.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DataServer::Grammar {

using Node = simdjson::dom::element;

// The member of an object node; false when the node is no object or lacks it.
bool Member(const Node& node, std::string_view key, Node& out);

bool Items(const Node& node, simdjson::dom::array& out);

std::string_view TextOf(const Node& node);

// The text of a String node, lower case; empty for any other node.
std::string StringValue(const Node& node);

// The last name of a list of names (a function's or an operator's: the
// schema, if any, comes before it).
std::string LastName(const Node& node, std::string_view key);

// The text of a String node as the parser keeps it (an unquoted name is
// lower case already); empty for any other node.
std::string RawString(const Node& node);

std::string RawMember(const Node& node, std::string_view key);

bool Flag(const Node& node, std::string_view key);

// Every name of a list of names joined by dots (a schema, then the name).
std::string QualifiedName(const Node& node, std::string_view key);

// The names of a list of String nodes, as kept (empty for another node,
// such as the `*` of `t.*`).
std::vector<std::string> RawNames(const Node& node, std::string_view key);

// The one field of a node ({"Kind": {...}}); false for anything else.
bool Kind(const Node& node, std::string_view& kind, Node& value);

// The items of a node's list member; empty where it has none.
std::vector<Node> ListOf(const Node& node, std::string_view key);

// The characters of a constant (a literal, a cast of one, or an ARRAY[...]
// of them), or -1 for anything else.
int64_t ConstantSize(const Node& node);

// The integer a constant (or a cast of one) holds; -1 for anything else.
int64_t IntegerConstant(const Node& node);

// The text a constant holds, or nothing.
std::optional<std::string> TextConstant(const Node& node);

bool Lists(const std::string_view* begin, const std::string_view* end, std::string_view name);

// Every recursive reading of the tree enters a Descent first. Past
// kMaxDescent nested ones it reads no further (its reading gives up on the
// node) and the statement is refused by name, as PostgreSQL's own
// check_stack_depth refuses a statement too deep for its stack: no
// statement, however it nests, takes the guard's stack past that depth.
// The count is the thread's own, as each statement is checked on one.
class Descent {
public:
    Descent();
    ~Descent();
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;
    bool TooDeep() const { return m_tooDeep; }
    // Whether any reading since the last Restart went too deep.
    static bool Overflowed();
    static void Restart();

private:
    bool m_tooDeep;
};

// Deeper than any statement a reader writes (a 168-fold || nests a few
// hundred), within any thread's stack under the sanitizers (a level of the
// guard's readings takes a few frames).
constexpr int kMaxDescent = 1000;

// The refusal of a statement too deep to read.
std::string TooDeepRefusal();

// Calls visit(key, value, object) for every field of every object of the
// tree, the outer before the inner.
template <class Visitor> void EachField(const Node& node, Visitor&& visit)
{
    const Descent descent;
    if (descent.TooDeep())
        return;
    simdjson::dom::array items;
    if (Items(node, items)) {
        for (const Node item : items)
            EachField(item, visit);
        return;
    }
    simdjson::dom::object object;
    if (node.get(object) != simdjson::SUCCESS)
        return;
    for (const auto field : object) {
        visit(field.key, field.value, node);
        EachField(field.value, visit);
    }
}

} // namespace DataServer::Grammar
