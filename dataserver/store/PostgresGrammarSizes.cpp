// The sizes of one row's values and reads, found in one walk up the
// statement's tree.
#include "dataserver/store/PostgresGrammarSizes.h"

#include "data/frames/MiniFrad.h"
#include "dataserver/store/PostgresGrammarCalls.h"
#include "dataserver/store/PostgresGrammarRows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace DataServer::Grammar {

namespace {

// What one row of a statement holds and reads. PostgreSQL holds each value
// a call makes whole, and every value of one row's expressions until the
// row is done; it looks for no cancel inside one row's calls. So the guard
// bounds, from the statement's text, the largest value any call may make
// (kMaxMadeValue) and the bytes one row's calls read together
// (kMaxRowReads, about a second of md5 here), which bounds what the row's
// values hold together too. A value is as large as its constant, a stored
// cell (what the server stores is at most MiniFrad::MaxTextLength bytes),
// or what the calls make of their arguments: repeat, lpad, rpad, array_fill
// and format's widths only by constant sizes, || and concat the sum of
// their sides, replace and array_to_string the product with what they put
// in. A column of a CTE or a subquery is as large as the largest value
// they give. A value gathered over rows (string_agg, array_agg, ARRAY(...))
// is read as PostgreSQL's bound of one value: its growth looks for a
// cancel at each row, but what reads it does not.
constexpr int64_t kMaxMadeValue = int64_t(256) << 20;
constexpr int64_t kMaxRowReads = int64_t(1) << 30;
constexpr int64_t kGatheredValue = 1'000'000'000;
// A value gathered over rows is made of values of at most this size each.
constexpr int64_t kMaxGatheredItem = int64_t(1) << 20;
constexpr int64_t kUnbounded = int64_t(1) << 52;
// Numeric multiplication, division, modulo, power and the functions over
// them (sqrt, exp, ln, log) cost about the product of their operands'
// digits, and PostgreSQL looks for no cancel inside one: one row's total is
// bounded (about 0.85 s of the slowest, a division of 130,000 by 65,000
// digits, here). An operand has at most as many digits as its bytes; a
// stored cell read as it is holds a number of at most 8 bytes (an upload
// stores numbers as integer, bigint, real or double precision, never as
// numeric), whose numeric form has at most a few dozen digits.
constexpr int64_t kMaxNumericWork = int64_t(1) << 33;
constexpr int64_t kStoredNumberDigits = 40;
// A stored number cast to numeric: a double of up to 309 digits before its
// point and its fraction's.
constexpr int64_t kStoredNumberCastDigits = 330;
// The most digits a numeric holds (131,072 before its point, 16,383 after).
constexpr double kMaxNumericDigits = 147'455;
// What one gathering over rows may hold together, where the statement
// tells how many rows it reads (a generate_series of constants): an array
// or a jsonb being gathered grows with no bound of one value.
constexpr double kMaxGatheredTotal = double(int64_t(256) << 20);
// A row of a recursive UNION (without ALL): PostgreSQL keeps every row it
// has given in memory to find the next ones new, in a table that never
// spills to disk; and all it keeps over every round.
constexpr int64_t kMaxRecursiveRow = int64_t(256) << 10;
constexpr double kMaxRecursiveKept = double(int64_t(256) << 20);
// jsonb's binary form is about this many times the text it is read from.
constexpr double kJsonbGrowth = 6;
// Reading a jsonb (its input, ||, the functions that rebuild one) builds a
// tree of its values first, far larger than either form: measured by the
// backend's peak on PostgreSQL 15, an empty object takes about 740 bytes,
// an empty array 360, a number or a string 120, and the text's bytes are
// copied a few times over. A jsonb constant's tree is built as the
// statement is read and held until it ends: all of them count together.
constexpr double kTreeObject = 800;
constexpr double kTreeArray = 400;
constexpr double kTreeScalar = 128;
constexpr double kTreePerByte = 4;
// ... a jsonb whose text the guard does not see: at most an empty object
// every three bytes of its text, or every eight of its binary form.
constexpr double kTreePerTextByte = kTreeObject / 3 + kTreePerByte;
constexpr double kTreePerBinaryByte = kTreeObject / 8 + kTreePerByte;
constexpr double kMaxConstantTrees = double(int64_t(256) << 20);

// What the guard knows of one node as a value: the largest value it makes,
// the most digits of the number it may be, whether it is jsonb (or json),
// and the tree reading it as jsonb builds.
struct Facts {
    int64_t size = 0;
    double digits = 0;
    bool jsonb = false;
    double tree = 0;
};

Facts Sized(int64_t size) { return Facts{size, double(size), false, 0}; }

struct Sizes {
    int64_t column = MiniFrad::MaxTextLength; // a column of what the statement reads
    int64_t fedColumns = 0;                   // the largest value a CTE or subquery gives
    int64_t largest = 0;
    std::string largestBy;
    double reads = 0;
    double made = 0; // what one row's calls make together
    double numericWork = 0; // one row's numeric arithmetic, weighted by the product of its digits
    std::string numericBy;
    double numericByMost = 0;
    bool overGathered = false; // the call being sized reads a gathered value
    bool feeds = false;        // the SELECT being read gives a CTE's or a subquery's columns
    std::string feeding;       // ... by this name
    bool byColumn = true;      // ... whose columns are named by its SELECT's
    // The largest value each CTE, subquery and function gives (by its name,
    // and by its name and a column's), the digits of its numbers, the
    // columns that give jsonb and the trees they build; and the same as the
    // last round found.
    std::map<std::string, int64_t> fed;
    std::map<std::string, int64_t> fedDigits;
    std::set<std::string> fedJsonb;
    std::map<std::string, double> fedTrees;
    const Sizes* known = nullptr;
    std::string readsBy; // the call reading the most
    int64_t readsByMost = 0;
    int64_t gatheredItem = 0;
    std::string gatheredBy;
    std::string unsized; // a size-taking call whose size is no constant
    std::vector<RowCount> rows; // the rows of each SELECT within
    RowCount lastRows;          // ... of the SELECT read last
    double gatheredTotal = 0;   // the most the statement's gatherings may hold together
    double gatheredMost = 0;    // ... of which the largest one's
    std::string gatheredTotalBy;
    std::string uncountedBy; // a gathering over rows the statement does not count
    bool recursive = false;     // the WITH being read is recursive
    int64_t recursiveRow = 0;   // the largest column of its UNION (without ALL)
    std::string recursiveBy;
    double recursiveKept = 0; // all such a UNION keeps over its rounds
    std::string recursiveKeptBy;
    std::string recursiveUncounted; // ... one whose rounds the statement does not count
    int64_t growth = 0;             // how much the CTEs' values grew in the last round
    double constantTrees = 0;       // the trees of the statement's jsonb constants
    std::string constantTreeBy;
    Walk* walk = nullptr;
    std::vector<std::vector<std::pair<std::string, Binding>>> scopes; // the FROM items of each SELECT within
    // Each node's facts, found once a round: a node is entered before any
    // of its parts is asked, so no reading comes back to it.
    std::unordered_map<const char*, std::optional<Facts>> found;
    CteRows cteRows; // the rows each CTE gives, found once a round
};

// How large a column's value may be: a stored cell's size where the FROM
// item it is read from is a table, else what the CTEs and subqueries give.
// A name is looked for in the innermost SELECT's FROM items first.
int64_t ColumnSize(const Node& ref, const Sizes& sizes, bool* stored = nullptr, bool digits = false)
{
    const std::map<std::string, int64_t>* known =
        !sizes.known ? nullptr : digits ? &sizes.known->fedDigits : &sizes.known->fed;
    const std::vector<std::string> fields = RawNames(ref, "fields");
    const std::string column = fields.empty() ? std::string() : fields.back();
    const std::string table = fields.size() >= 2 ? fields[fields.size() - 2] : std::string();
    for (auto scope = sizes.scopes.rbegin(); scope != sizes.scopes.rend(); ++scope) {
        bool found = false;
        int64_t size = 0;
        for (const auto& [name, binding] : *scope) {
            const bool named = table.empty() ? !binding.columns || std::find(binding.columns->begin(),
                                                                            binding.columns->end(), column) !=
                                                                      binding.columns->end()
                                             : name == table;
            if (!named)
                continue;
            found = true;
            if (stored)
                *stored = *stored && binding.stored;
            int64_t one = binding.stored ? int64_t(MiniFrad::MaxTextLength) : sizes.column;
            if (!binding.stored && known) {
                // The column's own size where its SELECT names it so, else the
                // largest of what it gives.
                const auto own = known->find(name + '\x1f' + column);
                const auto all = known->find(name);
                if (own != known->end())
                    one = own->second;
                else if (all != known->end())
                    one = all->second;
            }
            size = std::max(size, one);
        }
        if (found)
            return size;
    }
    if (stored)
        *stored = false;
    return sizes.column;
}

int64_t Capped(double bytes) { return bytes >= double(kUnbounded) ? kUnbounded : int64_t(bytes); }

Facts FactsOf(const Node& node, Sizes& sizes);
Facts SelectFacts(const Node& select, Sizes& sizes);

void CountReads(Sizes& sizes, const std::string& by, double total)
{
    sizes.reads += total;
    if (total > double(sizes.readsByMost)) {
        sizes.readsByMost = Capped(total);
        sizes.readsBy = by;
    }
}

int64_t Made(Sizes& sizes, const std::string& by, double bytes)
{
    if (sizes.overGathered) // PostgreSQL's bound of one value holds it
        return std::min(Capped(bytes), kGatheredValue);
    const int64_t size = Capped(bytes);
    sizes.made += double(size);
    if (size > sizes.largest) {
        sizes.largest = size;
        sizes.largestBy = by;
    }
    return size;
}

void NumericWork(Sizes& sizes, const std::string& by, double work)
{
    sizes.numericWork += work;
    if (work > sizes.numericByMost) {
        sizes.numericByMost = work;
        sizes.numericBy = by;
    }
}

// The digits of a power of a base of so many digits: the base's times a
// constant exponent, or else as many as a numeric holds.
double PowerDigits(double base, const Node& exponent)
{
    const double n = double(IntegerConstant(exponent)); // a fraction's rounded up
    if (n < 0 || n >= kMaxNumericDigits)
        return kMaxNumericDigits;
    return std::min(kMaxNumericDigits, std::max(base, 1.0) * std::max(n, 1.0));
}

// The work of a power: its operands' digits together, or for a long
// result the squarings it is made by (the last of half its digits, and a
// third more for those before it).
double PowerWork(double base, const Node& exponent, double exponentDigits)
{
    return std::max(base * exponentDigits, std::pow(PowerDigits(base, exponent), 2) / 3);
}

// A node's own place in the tree: where its first key's text is kept.
const char* Place(const Node& node)
{
    simdjson::dom::object object;
    return node.get(object) == simdjson::SUCCESS && object.size() > 0 ? (*object.begin()).key.data() : nullptr;
}

// The tree jsonb's input builds of a text: each object, array and scalar
// it holds, and its bytes.
double ConstantTree(std::string_view text)
{
    double tree = kTreePerByte * double(text.size());
    bool inString = false, inScalar = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool scalar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
        if (scalar && !inScalar)
            tree += kTreeScalar;
        inScalar = scalar;
        if (c == '"') {
            inString = true;
            tree += kTreeScalar;
        } else if (c == '{') {
            tree += kTreeObject;
        } else if (c == '[') {
            tree += kTreeArray;
        }
    }
    return tree;
}

// A jsonb constant of the statement: its tree held until the statement ends.
double JsonbConstant(Sizes& sizes, const std::string& text)
{
    const double tree = ConstantTree(text);
    sizes.constantTrees += tree;
    if (sizes.constantTreeBy.empty() || tree > ConstantTree(sizes.constantTreeBy))
        sizes.constantTreeBy = text.size() > 40 ? text.substr(0, 37) + "..." : text;
    return tree;
}

// The facts of every item of a list, or of every field of an object; the
// largest size of them.
Facts ChildrenFacts(const Node& node, Sizes& sizes, std::vector<Facts>* each = nullptr)
{
    simdjson::dom::array items;
    simdjson::dom::object object;
    Facts most;
    const auto one = [&](const Node& child) {
        const Facts facts = FactsOf(child, sizes);
        most.size = std::max(most.size, facts.size);
        if (each)
            each->push_back(facts);
    };
    if (Items(node, items)) {
        for (const Node item : items)
            one(item);
    } else if (node.get(object) == simdjson::SUCCESS) {
        for (const auto field : object)
            one(field.value);
    }
    most.digits = double(most.size);
    return most;
}

// The facts of a node's member, where it has one.
Facts MemberFacts(const Node& node, std::string_view key, Sizes& sizes, bool* has = nullptr)
{
    Node member;
    const bool found = Member(node, key, member);
    if (has)
        *has = found;
    return found ? FactsOf(member, sizes) : Facts{};
}

// A column: a stored cell's or what the CTE or subquery gives, as the last
// round found.
Facts ColumnFacts(const Node& ref, Sizes& sizes)
{
    Facts facts;
    bool stored = true;
    facts.size = ColumnSize(ref, sizes, &stored);
    facts.digits = stored ? double(std::min<int64_t>(facts.size, kStoredNumberDigits))
                          : double(std::min(facts.size, ColumnSize(ref, sizes, nullptr, true)));
    const std::vector<std::string> fields = RawNames(ref, "fields");
    if (!sizes.known || fields.empty())
        return facts;
    const std::string column = '\x1f' + fields.back();
    for (const std::string& key : sizes.known->fedJsonb)
        if (key.size() >= column.size() && key.compare(key.size() - column.size(), column.size(), column) == 0 &&
            (fields.size() < 2 || key == fields[fields.size() - 2] + column)) {
            facts.jsonb = true;
            const auto tree = sizes.known->fedTrees.find(key);
            facts.tree = std::max(facts.tree, tree != sizes.known->fedTrees.end()
                                                  ? tree->second
                                                  : kTreePerBinaryByte * double(facts.size));
        }
    return facts;
}

// A cast is a call of its type's input, which reads the whole value.
Facts CastFacts(const Node& cast, Sizes& sizes)
{
    Node argument, type, ref;
    const bool has = Member(cast, "arg", argument);
    const Facts from = has ? FactsOf(argument, sizes) : Facts{};
    const std::string to = Member(cast, "typeName", type) ? LastName(type, "names") : std::string();
    CountReads(sizes, to.empty() ? "a cast" : "a cast to " + to, double(from.size));
    Facts facts = from;
    // A cast of a stored cell may read a text as a number of all its
    // bytes; a stored number's is a number.
    if (has && Member(argument, "ColumnRef", ref))
        facts.digits = StoredColumn(*sizes.walk, ref, true) ? double(kStoredNumberCastDigits)
                                                            : double(ColumnSize(ref, sizes));
    if (to != "jsonb" && to != "json")
        return facts;
    facts.jsonb = true;
    if (from.jsonb)
        return facts;
    const std::optional<std::string> text = has ? TextConstant(argument) : std::nullopt;
    facts.tree = text ? JsonbConstant(sizes, *text) : kTreePerTextByte * double(from.size);
    if (!text && to == "jsonb")
        sizes.made += facts.tree;
    // jsonb holds its values in a binary form some times the text's size.
    if (to == "jsonb")
        facts.size = Made(sizes, "a cast to jsonb", kJsonbGrowth * double(from.size));
    facts.digits = double(facts.size);
    return facts;
}

// An array or a row holds all its elements together.
Facts ElementsFacts(std::string_view key, const Node& value, Sizes& sizes)
{
    double parts = 0, digits = 0;
    for (const Node& element : ListOf(value, key == "RowExpr" ? "args" : "elements")) {
        const Facts facts = FactsOf(element, sizes);
        parts += double(facts.size);
        digits = std::max(digits, facts.digits);
    }
    sizes.overGathered = parts >= double(kGatheredValue);
    Facts facts = Sized(Made(sizes, key == "RowExpr" ? "ROW" : "ARRAY", parts));
    facts.digits = std::max(digits, double(facts.size));
    return facts;
}


// A binary operator's digits: arithmetic grows its operands' by their sum
// (a quotient by a scale of its own too).
double OperatorDigits(const std::string& name, double l, double r, const Node& exponent, double size)
{
    if (name == "+" || name == "-")
        return std::max(l, r) + 1;
    if (name == "*")
        return l + r;
    if (name == "/") // a quotient's scale goes to 1,000 digits
        return l + r + 1000;
    if (name == "%")
        return std::max(l, r);
    if (name == "^")
        return PowerDigits(l, exponent);
    return size;
}

bool NumericOperator(std::string_view name) { return name == "*" || name == "/" || name == "%" || name == "^"; }

// `a op b`, `op b`: an operator over its sides' values.
Facts OperatorFacts(const Node& expression, Sizes& sizes)
{
    Node left, right;
    const bool hasLeft = Member(expression, "lexpr", left), hasRight = Member(expression, "rexpr", right);
    const Facts l = hasLeft ? FactsOf(left, sizes) : Facts{}, r = hasRight ? FactsOf(right, sizes) : Facts{};
    const std::string name = LastName(expression, "name");
    CountReads(sizes, name, double(l.size) + double(r.size));
    if (ComparingOperator(name) && hasLeft && hasRight)
        return Sized(8);
    if (NumericOperator(name) && hasLeft && hasRight)
        NumericWork(sizes, name, name == "^" ? PowerWork(l.digits, right, r.digits) : l.digits * r.digits);
    sizes.overGathered = l.size >= kGatheredValue || r.size >= kGatheredValue;
    double sum = double(l.size) + double(r.size);
    const double digits = OperatorDigits(name, l.digits, r.digits, hasRight ? right : expression, sum);
    if (name == "^" && hasLeft && hasRight)
        sum = std::max(sum, digits);
    Facts facts;
    facts.jsonb = (name == "||" || name == "->" || name == "#>" || name == "-") &&
                  (l.jsonb || (name == "||" && r.jsonb));
    if (facts.jsonb && name == "||") {
        // jsonb's || builds the tree of both sides' values before it writes
        // the binary form it gives; a text constant on a side is read as a
        // jsonb constant.
        const auto tree = [&](const Facts& side, bool has, const Node& node) {
            const std::optional<std::string> text = has && !side.jsonb ? TextConstant(node) : std::nullopt;
            return side.jsonb ? side.tree : text ? JsonbConstant(sizes, *text) : kTreePerTextByte * double(side.size);
        };
        facts.tree = tree(l, hasLeft, left) + tree(r, hasRight, right);
        if (!sizes.overGathered)
            sizes.made += facts.tree;
    } else if (facts.jsonb) {
        facts.tree = l.tree;
        if (name == "-" && !sizes.overGathered)
            sizes.made += l.tree;
    }
    facts.size = Made(sizes, name, sum);
    facts.digits = digits;
    return facts;
}

std::string OperatorForm(const std::string& kind)
{
    return kind == "AEXPR_OP_ALL" ? "ALL" : "ANY";
}

// `x op ANY (array)`, `x op ALL (array)`: the operator over x and each
// element. A comparison reads at most the shorter of its sides; any other
// reads x again for each element (an element takes a byte at least).
Facts ElementwiseFacts(const Node& expression, const std::string& kind, Sizes& sizes)
{
    Node right;
    const Facts l = MemberFacts(expression, "lexpr", sizes);
    const Facts r = MemberFacts(expression, "rexpr", sizes);
    const std::string name = LastName(expression, "name");
    if (!ComparingOperator(name)) {
        Refuse(*sizes.walk, "The statement is refused: a reader may not use " + name + " with " + OperatorForm(kind) +
                                " on PostgreSQL (only an operator that gives true or false)");
        return Sized(8);
    }
    double elements = std::max<double>(double(r.size), 1);
    if (Member(expression, "rexpr", right)) {
        Node array;
        if (Member(right, "A_ArrayExpr", array))
            elements = std::max<double>(double(ListOf(array, "elements").size()), 1);
    }
    CountReads(sizes, name + " " + OperatorForm(kind),
               OrderingOperator(name) ? double(l.size) + double(r.size) : double(l.size) * elements + double(r.size));
    return Sized(8);
}

// `x IN (a, b)`, `x BETWEEN a AND b`: x compared with each item.
Facts ListFacts(const Node& expression, const std::string& kind, Sizes& sizes)
{
    const Facts l = MemberFacts(expression, "lexpr", sizes);
    std::vector<Facts> items;
    Node right;
    if (Member(expression, "rexpr", right))
        ChildrenFacts(right, sizes, &items);
    double total = 0;
    for (const Facts& item : items)
        total += double(item.size);
    const double times = kind == "AEXPR_IN" ? 1 : kind.find("_SYM") != std::string::npos ? 4 : 2;
    CountReads(sizes, LastName(expression, "name"), times * double(l.size) + total);
    return Sized(8);
}

// An expression by its form; a form the guard does not read is refused by
// its name, not sized as its parts.
Facts ExpressionFacts(const Node& expression, Sizes& sizes)
{
    const std::string kind = RawMember(expression, "kind");
    if (kind == "AEXPR_OP")
        return OperatorFacts(expression, sizes);
    if (kind == "AEXPR_OP_ANY" || kind == "AEXPR_OP_ALL")
        return ElementwiseFacts(expression, kind, sizes);
    if (kind == "AEXPR_IN" || kind == "AEXPR_BETWEEN" || kind == "AEXPR_NOT_BETWEEN" ||
        kind == "AEXPR_BETWEEN_SYM" || kind == "AEXPR_NOT_BETWEEN_SYM")
        return ListFacts(expression, kind, sizes);
    const Facts l = MemberFacts(expression, "lexpr", sizes);
    const Facts r = MemberFacts(expression, "rexpr", sizes);
    if (kind == "AEXPR_DISTINCT" || kind == "AEXPR_NOT_DISTINCT" || kind == "AEXPR_LIKE" ||
        kind == "AEXPR_ILIKE" || kind == "AEXPR_SIMILAR") {
        CountReads(sizes, LastName(expression, "name"), double(l.size) + double(r.size));
        return Sized(8);
    }
    if (kind == "AEXPR_NULLIF") {
        CountReads(sizes, "NULLIF", double(l.size) + double(r.size));
        return l;
    }
    Refuse(*sizes.walk, "The statement is refused: a reader's statement may not hold the expression " +
                            (kind.empty() ? std::string("of no kind") : kind) + " on PostgreSQL");
    return Sized(kUnbounded);
}

// What a format text makes of arguments of the given sizes: its own text,
// each conversion's argument (an argument named twice is read twice; I and
// L may double it) and its widths; -1 where a width comes from an argument.
double FormatSize(const std::string& format, const std::vector<double>& arguments)
{
    double total = 0;
    size_t next = 0;
    const auto argument = [&](size_t n) { return n < arguments.size() ? arguments[n] : 0.0; };
    for (size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            total += 1;
            continue;
        }
        if (++at < format.size() && format[at] == '%') {
            total += 1;
            continue;
        }
        double number = 0;
        size_t digitsAt = at;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9')
            number = std::min(number * 10 + (format[at++] - '0'), double(kUnbounded));
        size_t position = next;
        if (at < format.size() && format[at] == '$' && at > digitsAt) {
            position = size_t(std::min(std::max(number, 1.0), double(1 << 20))) - 1;
            number = 0;
            digitsAt = ++at;
        }
        if (at == digitsAt) { // no width yet: flags, then the width
            while (at < format.size() && format[at] == '-')
                ++at;
            if (at < format.size() && format[at] == '*')
                return -1;
            while (at < format.size() && format[at] >= '0' && format[at] <= '9')
                number = std::min(number * 10 + (format[at++] - '0'), double(kUnbounded));
        }
        const bool quoted = at < format.size() && (format[at] == 'I' || format[at] == 'L');
        total += argument(position) * (quoted ? 2 : 1) + 2 + 4 * number;
        next = position + 1;
    }
    return total;
}

// A gathering over rows: each value it gathers within kMaxGatheredItem,
// and all it gathers within kMaxGatheredTotal over the rows the statement
// counts; over rows it does not count, refused.
void Gathering(Sizes& sizes, const std::string& by, double item, const RowCount& rows)
{
    if (int64_t(item) > sizes.gatheredItem) {
        sizes.gatheredItem = Capped(item);
        sizes.gatheredBy = by;
    }
    if (rows.uncounted && sizes.uncountedBy.empty())
        sizes.uncountedBy = by;
    // A statement's gatherings hold what they gather together.
    if (item * rows.counted > sizes.gatheredMost) {
        sizes.gatheredMost = item * rows.counted;
        sizes.gatheredTotalBy = by;
    }
    sizes.gatheredTotal += item * rows.counted;
}

// A call as it stands: its arguments, the row that says what it does, and
// whether its arguments were gathered.
struct Call {
    std::string name;
    ReaderFunction row;
    std::vector<Node> items;
    std::vector<Facts> args;
    bool variadic = false;
    double arg(size_t n) const { return n < args.size() ? double(args[n].size) : 0.0; }
    double sum() const
    {
        double total = 0;
        for (const Facts& one : args)
            total += double(one.size);
        return total;
    }
    double most() const
    {
        double largest = 0;
        for (const Facts& one : args)
            largest = std::max(largest, double(one.size));
        return largest;
    }
    double mostDigits() const
    {
        double largest = 0;
        for (const Facts& one : args)
            largest = std::max(largest, one.digits);
        return largest;
    }
};

// The call's arguments and its other parts (ORDER BY, FILTER, OVER) read,
// with what they read and the numeric work they take.
Call ReadCall(const Node& call, Sizes& sizes)
{
    Call c;
    c.name = LastName(call, "funcname");
    const ReaderFunction* listed = ListedFunction(c.name);
    c.row = listed ? *listed : ReaderFunction{c.name, Cost::Linear, Makes::Sum, Digits::AsBytes, Reads::Whole};
    c.items = ListOf(call, "args");
    for (const Node& item : c.items)
        c.args.push_back(FactsOf(item, sizes));
    c.variadic = Flag(call, "func_variadic");
    for (const char* part : {"agg_order", "agg_filter", "over"})
        MemberFacts(call, part, sizes);
    if (c.row.reads == Reads::Whole)
        CountReads(sizes, c.name, c.sum());
    if (c.row.digits == Digits::Product) {
        if (c.args.size() == 2)
            NumericWork(sizes, c.name,
                        c.name == "power" || c.name == "pow"
                            ? PowerWork(c.args[0].digits, c.items[1], c.args[1].digits)
                            : c.args[0].digits * c.args[1].digits);
        else if (c.args.size() == 1) // log of one argument is log10
            NumericWork(sizes, c.name, std::pow(c.args[0].digits, 2));
    } else if (c.row.digits == Digits::Square && c.args.size() == 1) {
        NumericWork(sizes, c.name, std::pow(c.args[0].digits, 2));
    }
    sizes.overGathered =
        std::any_of(c.args.begin(), c.args.end(), [](const Facts& one) { return one.size >= kGatheredValue; });
    return c;
}

int64_t Unsized(Sizes& sizes, const std::string& name)
{
    if (sizes.unsized.empty())
        sizes.unsized = name;
    return kUnbounded;
}

// What the calls sized by their constants make: repeat, lpad and rpad,
// array_fill, format.
int64_t SizedByConstants(const Call& c, Sizes& sizes)
{
    switch (c.row.makes) {
    case Makes::Repeat: {
        const int64_t count = c.args.size() == 2 ? IntegerConstant(c.items[1]) : -1;
        return count < 0 ? Unsized(sizes, c.name) : Made(sizes, c.name, c.arg(0) * double(count));
    }
    case Makes::Pad: {
        const int64_t length = c.args.size() >= 2 ? IntegerConstant(c.items[1]) : -1;
        // characters of up to 4 bytes
        return length < 0 ? Unsized(sizes, c.name) : Made(sizes, c.name, 4.0 * double(length));
    }
    case Makes::Fill: {
        Node array;
        double cells = 1;
        if (c.args.size() < 2 || !Member(c.items[1], "A_ArrayExpr", array))
            return Unsized(sizes, c.name);
        for (const Node dim : ListOf(array, "elements")) {
            const int64_t n = IntegerConstant(dim);
            if (n < 0)
                return Unsized(sizes, c.name);
            cells *= double(n);
        }
        return Made(sizes, c.name, (c.arg(0) + 16) * cells);
    }
    default: {
        const std::optional<std::string> format = c.args.empty() ? std::nullopt : TextConstant(c.items[0]);
        // Over VARIADIC, any conversion may read any element of the array.
        std::vector<double> arguments;
        for (size_t n = 1; n < c.args.size(); ++n)
            arguments.push_back(c.arg(n));
        if (c.variadic && !arguments.empty())
            arguments.assign(size_t(1) << 16, arguments.back());
        const double size = format ? FormatSize(*format, arguments) : -1;
        return size < 0 ? Unsized(sizes, c.name) : Made(sizes, c.name, size);
    }
    }
}

// The tree a jsonb function builds: its jsonb arguments' trees, and each
// other argument's values as scalars of their own.
double CallTree(const Call& c)
{
    double tree = 0;
    for (const Facts& one : c.args)
        tree += one.jsonb ? one.tree : kTreeScalar * (double(one.size) / 8 + 1) + kTreePerByte * double(one.size);
    return tree;
}

// The largest value the call makes, by what its row says it makes.
int64_t CallMakes(const Call& c, Sizes& sizes)
{
    const double sum = c.sum();
    switch (c.row.makes) {
    case Makes::Gathered:
        Gathering(sizes, c.name, c.most(), sizes.rows.empty() ? RowCount{1, false, true} : sizes.rows.back());
        return kGatheredValue;
    case Makes::Repeat:
    case Makes::Pad:
    case Makes::Fill:
    case Makes::Format:
        return SizedByConstants(c, sizes);
    case Makes::JoinedWith: // over VARIADIC, a separator between every element of the array
        return Made(sizes, c.name, sum + c.arg(0) * (c.variadic ? c.arg(c.args.size() - 1) : double(c.args.size())));
    case Makes::Character:
        return 4;
    case Makes::Number:
        return 64; // a number, a digest
    case Makes::Replaced:
        return Made(sizes, c.name, c.arg(0) * (c.arg(2) + 1));
    case Makes::ArrayText:
        return Made(sizes, c.name, c.arg(0) * (c.arg(1) + c.arg(2) + 1));
    case Makes::CharOf:
        return Made(sizes, c.name, c.arg(0) + 8 * c.arg(1) + 64);
    case Makes::Elements:
        return Made(sizes, c.name, 32 * c.most());
    case Makes::Escaped:
        return Made(sizes, c.name, 6 * sum + 16);
    case Makes::JsonbOf:
    case Makes::Jsonb:
        if (!sizes.overGathered)
            sizes.made += CallTree(c);
        return Made(sizes, c.name, kJsonbGrowth * sum + 16);
    case Makes::Doubled:
        return Made(sizes, c.name, 2 * sum + 16);
    case Makes::Translated: {
        // Each character may become one of up to 4 bytes, unless what it
        // becomes is plain ASCII.
        const std::optional<std::string> to = c.items.size() > 2 ? TextConstant(c.items[2]) : std::nullopt;
        const bool ascii = to && std::all_of(to->begin(), to->end(), [](char ch) { return (ch & 0x80) == 0; });
        return Made(sizes, c.name, c.arg(0) * (ascii ? 1 : 4) + 16);
    }
    case Makes::Sum:
        break;
    }
    // A power has as many digits as its base's times its exponent.
    if ((c.name == "power" || c.name == "pow") && c.items.size() == 2)
        return Made(sizes, c.name, std::max(sum + 16, PowerDigits(c.args[0].digits, c.items[1])));
    // The rest make at most the sum of their arguments (concat, overlay,
    // array_cat, json_build_object and the like), most of them far less.
    return Made(sizes, c.name, sum + 16);
}

// The digits of the number a call gives: aggregates of numbers keep their
// digits (a sum over rows adds a few); an average's scale and a rounding's
// go to 2,000 digits at most.
double CallDigits(const Call& c, double size)
{
    if (c.name == "coalesce" || c.name == "greatest" || c.name == "least" || c.name == "nullif" ||
        c.row.digits == Digits::Kept)
        return c.mostDigits() + 20;
    if (c.row.digits == Digits::Scaled)
        return c.mostDigits() + 2000;
    if ((c.name == "power" || c.name == "pow") && c.args.size() == 2)
        return PowerDigits(c.args[0].digits, c.items[1]);
    return size;
}

Facts CallFacts(const Node& call, Sizes& sizes)
{
    const Call c = ReadCall(call, sizes);
    Facts facts;
    // A row at a time of a gathered value is one of the values gathered.
    if (c.row.reads == Reads::ByRow && sizes.overGathered) {
        sizes.overGathered = false;
        facts.size = Made(sizes, c.name, double(sizes.gatheredItem) + 16);
    } else {
        facts.size = CallMakes(c, sizes);
    }
    facts.digits = CallDigits(c, double(facts.size));
    facts.jsonb = c.row.makes == Makes::JsonbOf || c.row.makes == Makes::Jsonb || c.name == "jsonb_agg" ||
                  c.name == "jsonb_object_agg" || c.name == "jsonb_extract_path";
    if (facts.jsonb)
        facts.tree = c.row.makes == Makes::Gathered ? kTreePerBinaryByte * double(facts.size) : CallTree(c);
    return facts;
}

// A CASE, COALESCE, GREATEST or LEAST: as large as its largest part, a
// number of its results' digits.
Facts ChoiceFacts(std::string_view key, const Node& value, Sizes& sizes)
{
    std::vector<Facts> parts;
    Facts facts = ChildrenFacts(value, sizes, key == "CaseExpr" ? nullptr : &parts);
    facts.digits = 0;
    if (key != "CaseExpr") {
        for (const Facts& part : parts)
            facts.digits = std::max(facts.digits, part.digits);
        return facts;
    }
    // Each WHEN's result and the ELSE (the tested value and the conditions
    // are no result): found again from the memo, asked once already.
    const auto result = [&](const Node& holder, std::string_view member) {
        Node node;
        if (!Member(holder, member, node))
            return;
        const auto known = sizes.found.find(Place(node));
        if (known != sizes.found.end() && known->second)
            facts.digits = std::max(facts.digits, known->second->digits);
    };
    result(value, "defresult");
    for (const Node& when : ListOf(value, "args")) {
        Node clause;
        if (Member(when, "CaseWhen", clause))
            result(clause, "result");
    }
    return facts;
}

// A result column: where the SELECT gives a CTE's or a subquery's columns,
// what it gives is kept by the column's name for the next round.
Facts TargetFacts(const Node& target, Sizes& sizes)
{
    Node val;
    const bool has = Member(target, "val", val);
    const Facts facts = has ? FactsOf(val, sizes) : Facts{};
    ChildrenFacts(target, sizes); // its indirection, if any (the memo keeps val's)
    if (!sizes.feeds)
        return facts;
    sizes.fedColumns = std::max(sizes.fedColumns, facts.size);
    sizes.fed[sizes.feeding] = std::max(sizes.fed[sizes.feeding], facts.size);
    std::string column = RawMember(target, "name");
    if (column.empty() && has)
        column = FigureName(val);
    const std::string key = sizes.feeding + '\x1f' + column;
    if (sizes.byColumn)
        sizes.fed[key] = std::max(sizes.fed[key], facts.size);
    if (facts.jsonb) {
        sizes.fedJsonb.insert(key);
        sizes.fedTrees[key] = std::max(sizes.fedTrees[key], facts.tree);
    }
    const int64_t digits = std::min(Capped(facts.digits), kUnbounded);
    sizes.fedDigits[sizes.feeding] = std::max(sizes.fedDigits[sizes.feeding], digits);
    if (sizes.byColumn)
        sizes.fedDigits[key] = std::max(sizes.fedDigits[key], digits);
    return facts;
}

// A recursive UNION (without ALL) keeps every row it gave: a row within
// kMaxRecursiveRow, and all it keeps within kMaxRecursiveKept, where its
// rounds are counted; rows of the group's tables are as many as they are.
void RecursiveUnion(const Node& cte, int64_t row, Sizes& sizes)
{
    const std::string name = RawMember(cte, "ctename");
    if (row > sizes.recursiveRow) {
        sizes.recursiveRow = row;
        sizes.recursiveBy = name;
    }
    if (KeepsStoredRows(cte, *sizes.walk))
        return;
    const RecursiveRounds rounds = CountedRounds(cte, *sizes.walk);
    if (rounds.rounds < 0) {
        if (sizes.recursiveUncounted.empty())
            sizes.recursiveUncounted = name;
        return;
    }
    int64_t growth = 0;
    if (sizes.known) {
        const auto before = sizes.known->fed.find(name);
        growth = before == sizes.known->fed.end() ? sizes.growth : std::max<int64_t>(row - before->second, 0);
    }
    const double kept = rounds.rows * rounds.rounds * (double(row) + rounds.rounds * double(growth) + 64);
    if (sizes.recursiveKeptBy.empty() || kept > sizes.recursiveKept / 2)
        sizes.recursiveKeptBy = name;
    sizes.recursiveKept += kept; // each recursive UNION keeps its rows until the statement ends
}

// What a CTE or a subquery of FROM gives is read as columns; what a
// subquery in an expression gives is its value, not a column.
Facts SubqueryFacts(std::string_view key, const Node& value, Sizes& sizes)
{
    const bool feeds = sizes.feeds;
    const std::string feeding = sizes.feeding;
    const bool byColumn = sizes.byColumn;
    Node alias;
    sizes.feeds = key != "SubLink";
    sizes.feeding = key == "CommonTableExpr"        ? RawMember(value, "ctename")
                    : Member(value, "alias", alias) ? RawMember(alias, "aliasname")
                                                    : std::string();
    // Column names given beside the query rename its columns by place.
    sizes.byColumn = RawNames(value, "aliascolnames").empty() &&
                     !(Member(value, "alias", alias) && !RawNames(alias, "colnames").empty());
    Facts facts = ChildrenFacts(value, sizes);
    sizes.feeds = feeds;
    sizes.feeding = feeding;
    sizes.byColumn = byColumn;
    Node query, select;
    if (key == "CommonTableExpr" && sizes.recursive && Member(value, "ctequery", query) &&
        Member(query, "SelectStmt", select) && RawMember(select, "op") == "SETOP_UNION" && !Flag(select, "all"))
        RecursiveUnion(value, facts.size, sizes);
    const std::string link = key == "SubLink" ? RawMember(value, "subLinkType") : std::string();
    if (link == "EXISTS_SUBLINK" || link == "ANY_SUBLINK" || link == "ALL_SUBLINK")
        return Sized(8);
    if (link != "ARRAY_SUBLINK")
        return facts;
    Gathering(sizes, "ARRAY(SELECT ...)", double(facts.size), sizes.lastRows);
    return Sized(kGatheredValue);
}

// A function of FROM gives its rows as a column of the name it is read by.
Facts RangeFunctionFacts(const Node& value, Sizes& sizes)
{
    const Facts facts = ChildrenFacts(value, sizes);
    std::string name;
    Binding binding;
    FromItem("RangeFunction", value, *sizes.walk, name, binding);
    sizes.fedColumns = std::max(sizes.fedColumns, facts.size);
    sizes.fed[name] = std::max(sizes.fed[name], facts.size);
    return facts;
}

// The size a node of the tree was found to have this round (the arguments
// of a function of FROM, asked once already), else the last round; unbounded
// where it was not.
int64_t FoundSize(const Sizes& sizes, const Node& node)
{
    const char* place = Place(node);
    for (const Sizes* round : {&sizes, sizes.known}) {
        if (!round)
            continue;
        const auto found = round->found.find(place);
        if (found != round->found.end() && found->second)
            return found->second->size;
    }
    return kUnbounded;
}

// A SELECT (or a branch of a UNION and the like, which the tree gives
// unwrapped) read with its FROM items as the innermost scope: its FROM
// first, which tells its rows, then the rest.
Facts SelectFacts(const Node& select, Sizes& sizes)
{
    const Descent descent;
    if (descent.TooDeep())
        return Sized(kUnbounded);
    sizes.scopes.emplace_back();
    std::vector<Node> pending = ListOf(select, "fromClause");
    while (!pending.empty()) {
        const Node item = pending.back();
        pending.pop_back();
        std::string_view kind;
        Node inner;
        std::string name;
        Binding binding;
        if (!Kind(item, kind, inner))
            continue;
        if (FromItem(kind, inner, *sizes.walk, name, binding)) {
            sizes.scopes.back().emplace_back(name, std::move(binding));
        } else if (kind == "JoinExpr") {
            for (const char* side : {"larg", "rarg"}) {
                Node arg;
                if (Member(inner, side, arg))
                    pending.push_back(arg);
            }
        }
    }
    Facts facts = MemberFacts(select, "fromClause", sizes);
    // What its aggregates and window functions read: the rows of its FROM,
    // before the sets its result columns return.
    sizes.rows.push_back(
        SelectRows(select, *sizes.walk, [&](const Node& node) { return FoundSize(sizes, node); }, false,
                   &sizes.cteRows));
    simdjson::dom::object fields;
    const bool recursive = sizes.recursive;
    if (select.get(fields) == simdjson::SUCCESS)
        for (const auto field : fields) {
            if (field.key == "fromClause")
                continue;
            sizes.recursive = field.key == "withClause" ? Flag(field.value, "recursive") : recursive;
            const Facts one = field.key == "larg" || field.key == "rarg" ? SelectFacts(field.value, sizes)
                                                                         : FactsOf(field.value, sizes);
            facts.size = std::max(facts.size, one.size);
        }
    sizes.recursive = recursive;
    sizes.scopes.pop_back();
    sizes.rows.pop_back();
    sizes.lastRows = SelectRows(
        select, *sizes.walk, [&](const Node& node) { return FoundSize(sizes, node); }, true, &sizes.cteRows);
    facts.digits = double(facts.size);
    return facts;
}

// The node's facts by its kind, from its parts' facts.
Facts FactsByKind(std::string_view key, const Node& value, const Node& node, Sizes& sizes)
{
    if (key == "A_Const") {
        const int64_t size = ConstantSize(node);
        return Sized(size < 0 ? 8 : size);
    }
    if (key == "ColumnRef")
        return ColumnFacts(value, sizes);
    if (key == "ParamRef")
        return Sized(sizes.column);
    if (key == "FuncCall")
        return CallFacts(value, sizes);
    if (key == "A_Expr")
        return ExpressionFacts(value, sizes);
    if (key == "TypeCast")
        return CastFacts(value, sizes);
    if (key == "A_ArrayExpr" || key == "RowExpr")
        return ElementsFacts(key, value, sizes);
    if (key == "SelectStmt")
        return SelectFacts(value, sizes);
    if (key == "ResTarget")
        return TargetFacts(value, sizes);
    if (key == "CommonTableExpr" || key == "RangeSubselect" || key == "SubLink")
        return SubqueryFacts(key, value, sizes);
    if (key == "RangeFunction")
        return RangeFunctionFacts(value, sizes);
    if (key == "CaseExpr" || key == "CoalesceExpr" || key == "MinMaxExpr")
        return ChoiceFacts(key, value, sizes);
    if (key == "NullTest" || key == "BoolExpr" || key == "BooleanTest") {
        ChildrenFacts(value, sizes);
        return Sized(8);
    }
    if (key == "CollateClause" || key == "NamedArgExpr" || key == "A_Indirection") {
        // The value itself, collated, named or subscripted (an element or a
        // slice is at most the whole).
        Facts facts = MemberFacts(value, "arg", sizes);
        const Facts rest = ChildrenFacts(value, sizes);
        facts.size = std::max(facts.size, rest.size);
        return facts;
    }
    return ChildrenFacts(value, sizes);
}

// The largest value the node makes (what it is as a value), with its
// digits and whether it is jsonb; the bounds of what it and its parts make
// and read gathered in sizes. Each node is read once a round: it is marked
// before its parts are asked, and asked again it gives what was found.
Facts FactsOf(const Node& node, Sizes& sizes)
{
    const Descent descent;
    if (descent.TooDeep())
        return Sized(kUnbounded);
    simdjson::dom::object object;
    simdjson::dom::array items;
    if (Items(node, items) || node.get(object) != simdjson::SUCCESS)
        return ChildrenFacts(node, sizes);
    const char* place = Place(node);
    if (place) {
        const auto [entry, fresh] = sizes.found.try_emplace(place);
        if (!fresh) {
            if (entry->second)
                return *entry->second;
            Refuse(*sizes.walk, "The statement is refused: the guard met one of its parts twice in one reading");
            return Sized(kUnbounded);
        }
    }
    const Facts facts = object.size() == 1
                            ? FactsByKind((*object.begin()).key, (*object.begin()).value, node, sizes)
                            : ChildrenFacts(node, sizes);
    if (place)
        sizes.found[place] = facts;
    return facts;
}

std::string Bytes(int64_t bytes) { return bytes >= kUnbounded ? "any number of" : std::to_string(bytes); }

// The first bound the statement's sizes pass, as its refusal; empty where
// they pass none.
std::string SizeRefusal(const Sizes& sizes)
{
    if (!sizes.unsized.empty())
        return "The statement may call " + sizes.unsized +
               " only with constant sizes (a count, a length, the dimensions, the widths): PostgreSQL holds each "
               "value whole";
    if (sizes.largest > kMaxMadeValue)
        return "The statement may not make a value of more than " + std::to_string(kMaxMadeValue) + " bytes (" +
               sizes.largestBy + " could make " + Bytes(sizes.largest) + "): PostgreSQL holds each value whole";
    if (sizes.gatheredItem > kMaxGatheredItem)
        return "The statement may not gather values of more than " + std::to_string(kMaxGatheredItem) +
               " bytes with " + sizes.gatheredBy + " (they could be " + Bytes(sizes.gatheredItem) +
               "): PostgreSQL holds what it gathers whole";
    if (!sizes.uncountedBy.empty())
        return "The statement may not gather with " + sizes.uncountedBy +
               " over rows it does not count (it counts the group's tables, VALUES, generate_series of constants "
               "and a set made of a value): PostgreSQL holds what it gathers whole";
    if (sizes.gatheredTotal > kMaxGatheredTotal)
        return "The statement may not gather more than " + std::to_string(int64_t(kMaxGatheredTotal)) +
               " bytes with " + sizes.gatheredTotalBy + " (its rows could give " + Bytes(Capped(sizes.gatheredMost)) +
               (sizes.gatheredTotal > sizes.gatheredMost
                    ? ", and all the statement gathers " + Bytes(Capped(sizes.gatheredTotal))
                    : std::string()) +
               "): PostgreSQL holds what it gathers whole";
    if (sizes.recursiveRow > kMaxRecursiveRow)
        return "The statement's recursive UNION may not give rows of more than " + std::to_string(kMaxRecursiveRow) +
               " bytes (" + sizes.recursiveBy + " could give " + Bytes(sizes.recursiveRow) +
               "): PostgreSQL holds every row it gave to tell the new ones; UNION ALL keeps none";
    if (!sizes.recursiveUncounted.empty())
        return "The statement's recursive UNION " + sizes.recursiveUncounted +
               " may give rows other than the group's own only where it counts its rounds (WHERE n < a constant, "
               "n growing by a constant): PostgreSQL holds every row it gave to tell the new ones; UNION ALL keeps "
               "none";
    if (sizes.recursiveKept > kMaxRecursiveKept)
        return "The statement's recursive UNION may not keep more than " + std::to_string(int64_t(kMaxRecursiveKept)) +
               " bytes over its rounds (" + sizes.recursiveKeptBy + " could keep " +
               Bytes(Capped(sizes.recursiveKept)) + "): PostgreSQL holds every row it gave to tell the new ones";
    if (sizes.constantTrees > kMaxConstantTrees)
        return "The statement's jsonb constants may not take more than " + std::to_string(int64_t(kMaxConstantTrees)) +
               " bytes as PostgreSQL reads them (they could take " + Bytes(Capped(sizes.constantTrees)) + ", '" +
               sizes.constantTreeBy + "' the most): PostgreSQL holds what it reads them into until the statement ends";
    if (sizes.made > double(kMaxRowReads))
        return "The statement's calls may not make more than " + std::to_string(kMaxRowReads) +
               " bytes in one row (" + sizes.largestBy + " could make " + Bytes(sizes.largest) +
               "): PostgreSQL holds one row's values together";
    if (sizes.reads > double(kMaxRowReads))
        return "The statement's calls may not read more than " + std::to_string(kMaxRowReads) +
               " bytes in one row (" + sizes.readsBy + " could read " + Bytes(sizes.readsByMost) +
               "): PostgreSQL could not stop one row's calls at the time limit";
    if (sizes.numericWork > double(kMaxNumericWork))
        return "The statement's numeric arithmetic may not take more than " + std::to_string(kMaxNumericWork) +
               " digit products in one row (" + sizes.numericBy + " could take " +
               Bytes(Capped(sizes.numericByMost)) + "): PostgreSQL could not stop one row's calls at the time limit";
    return {};
}

} // namespace

// The statement's values and reads within their bounds; false with why.
bool CheckSizes(const Node& tree, Walk& walk, std::string& error)
{
    Sizes sizes;
    sizes.walk = &walk;
    // A CTE's or a subquery's columns are as large as the values they give,
    // which may come of such columns in turn: followed until they settle.
    int64_t step = 0;
    for (int round = 0;; ++round) {
        Sizes next;
        next.column = sizes.column;
        next.walk = &walk;
        next.growth = step;
        next.known = round == 0 ? nullptr : &sizes;
        FactsOf(tree, next);
        const int64_t column = std::max<int64_t>(MiniFrad::MaxTextLength, next.fedColumns);
        const int64_t grew = column - sizes.column;
        const bool settled = round > 0 && next.fed == sizes.fed && next.fedJsonb == sizes.fedJsonb;
        next.known = nullptr;
        sizes = std::move(next);
        if (!walk.refusal.empty())
            return true; // refused by name already
        if (grew <= 0 && settled)
            break;
        // A recursive CTE whose values grow by a constant each round grows by
        // rows, each a step PostgreSQL cancels; one that grows faster is read
        // as growing without bound.
        if (round >= 8) {
            if (grew > step)
                sizes.largest = kUnbounded;
            break;
        }
        step = grew;
        sizes.column = std::min(column, kUnbounded);
    }
    error = SizeRefusal(sizes);
    return error.empty();
}

} // namespace DataServer::Grammar
