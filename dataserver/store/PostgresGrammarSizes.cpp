// The sizes of one row's values and reads, summed over the statement's tree.
#include "dataserver/store/PostgresGrammarSizes.h"

#include "data/frames/MiniFrad.h"
#include "dataserver/store/PostgresGrammarCalls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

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
// has given in memory to find the next ones new.
constexpr int64_t kMaxRecursiveRow = int64_t(256) << 10;
// jsonb's binary form and the tree of values a jsonb operation builds are
// about this many times the text they are read from.
constexpr double kJsonbGrowth = 6;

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
    std::map<std::string, int64_t> fed;          // the largest value each CTE, subquery and function gives
    const std::map<std::string, int64_t>* known = nullptr; // ... as the last round found
    std::map<std::string, int64_t> fedDigits;                    // ... and the digits of the numbers each gives
    const std::map<std::string, int64_t>* knownDigits = nullptr; // ... as the last round found
    std::string readsBy; // the call reading the most
    int64_t readsByMost = 0;
    int64_t gatheredItem = 0;
    std::string gatheredBy;
    std::string unsized; // a size-taking call whose size is no constant
    std::map<const char*, double>* digitsFound = nullptr; // the digits of each node found this round
    std::map<const char*, bool>* jsonbFound = nullptr;    // ... and whether it is jsonb
    std::vector<double> rows;     // the rows of each SELECT within, where the statement tells (-1: it does not)
    double lastRows = -1;         // ... of the SELECT read last
    double gatheredTotal = 0;     // the most one gathering may hold together
    std::string gatheredTotalBy;
    bool recursive = false;       // the WITH being read is recursive
    int64_t recursiveRow = 0;     // the largest column of its UNION (without ALL)
    std::string recursiveBy;
    std::set<std::string> fedJsonb;                      // the CTEs' and subqueries' columns that give jsonb
    const std::set<std::string>* knownJsonb = nullptr;   // ... as the last round found
    Walk* walk = nullptr;
    std::vector<std::vector<std::pair<std::string, Binding>>> scopes; // the FROM items of each SELECT within
};

// How large a column's value may be: a stored cell's size where the FROM
// item it is read from is a table, else what the CTEs and subqueries give.
// A name is looked for in the innermost SELECT's FROM items first.
int64_t ColumnSize(const Node& ref, const Sizes& sizes, bool* stored = nullptr, bool digits = false)
{
    const std::map<std::string, int64_t>* known = digits ? sizes.knownDigits : sizes.known;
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

int64_t SizeOf(const Node& node, Sizes& sizes);
int64_t SelectSizes(const Node& select, Sizes& sizes);

// The sizes of a call's arguments, and the arguments (none where the call
// has none: `pow()` parses).
std::vector<int64_t> ArgumentSizes(const Node& call, Sizes& sizes, std::vector<Node>& items)
{
    Node args;
    simdjson::dom::array list;
    std::vector<int64_t> out;
    if (Member(call, "args", args) && Items(args, list))
        for (const Node item : list) {
            items.push_back(item);
            out.push_back(SizeOf(item, sizes));
        }
    return out;
}

void CountReads(Sizes& sizes, const std::string& by, const std::vector<int64_t>& arguments)
{
    double total = 0;
    for (const int64_t size : arguments)
        total += double(size);
    sizes.reads += total;
    if (int64_t(total) > sizes.readsByMost) {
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

bool NumericOperator(std::string_view name) { return name == "*" || name == "/" || name == "%" || name == "^"; }

// The digits of a power of a base of so many digits: the base's times a
// constant exponent, or else as many as a numeric holds.
double PowerDigits(double base, const Node& exponent)
{
    const double n = double(IntegerConstant(exponent)); // a fraction's rounded up
    if (n < 0 || n >= kMaxNumericDigits)
        return kMaxNumericDigits;
    return std::min(kMaxNumericDigits, std::max(base, 1.0) * std::max(n, 1.0));
}

double NumericDigits(const Node& node, const Sizes& sizes);

// The work of a power: its operands' digits together, or for a long
// result the squarings it is made by (the last of half its digits, and a
// third more for those before it).
double PowerWork(double base, const Node& exponent, const Sizes& sizes)
{
    return std::max(base * NumericDigits(exponent, sizes), std::pow(PowerDigits(base, exponent), 2) / 3);
}

// The digits a numeric operand may have: a stored cell read as it is holds
// a number, arithmetic grows its operands' digits by their sum (a quotient
// by a scale of its own too), and anything else as many as its bytes (a
// copy of sizes is used to size it, so nothing is counted twice).
double NumericDigitsOnce(const Node& node, const Sizes& sizes);

// A node's own place in the tree: where its first key's text is kept.
const char* Place(const Node& node)
{
    simdjson::dom::object object;
    return node.get(object) == simdjson::SUCCESS && object.size() > 0 ? (*object.begin()).key.data() : nullptr;
}

// Each node's digits are found once a round: arithmetic nested in calls
// nested in arithmetic would otherwise be read again at every level.
double NumericDigits(const Node& node, const Sizes& sizes)
{
    const char* place = Place(node);
    if (place && sizes.digitsFound) {
        if (const auto found = sizes.digitsFound->find(place); found != sizes.digitsFound->end())
            return found->second;
    }
    const double digits = NumericDigitsOnce(node, sizes);
    if (place && sizes.digitsFound)
        (*sizes.digitsFound)[place] = digits;
    return digits;
}

double NumericDigitsOnce(const Node& node, const Sizes& sizes)
{
    Node inner, left, right;
    if (Member(node, "ColumnRef", inner)) {
        bool stored = true;
        const int64_t size = ColumnSize(inner, sizes, &stored);
        return stored ? double(std::min<int64_t>(size, kStoredNumberDigits))
                      : double(std::min(size, ColumnSize(inner, sizes, nullptr, true)));
    }
    if (Member(node, "TypeCast", inner) && Member(inner, "arg", left)) {
        Node argument;
        // A cast of a stored cell may read a text as a number of all its
        // bytes; a stored number's is a number.
        if (Member(left, "ColumnRef", argument))
            return StoredColumn(*sizes.walk, argument, true) ? double(kStoredNumberCastDigits)
                                                             : double(ColumnSize(argument, sizes));
        return NumericDigits(left, sizes);
    }
    if (Member(node, "A_Expr", inner) && RawMember(inner, "kind") == "AEXPR_OP") {
        const std::string name = LastName(inner, "name");
        const bool hasLeft = Member(inner, "lexpr", left), hasRight = Member(inner, "rexpr", right);
        const double l = hasLeft ? NumericDigits(left, sizes) : 0, r = hasRight ? NumericDigits(right, sizes) : 0;
        if (name == "+" || name == "-")
            return std::max(l, r) + 1;
        if (name == "*")
            return l + r;
        if (name == "/") // a quotient's scale goes to 1,000 digits
            return l + r + 1000;
        if (name == "%")
            return std::max(l, r);
        if (name == "^")
            return PowerDigits(l, hasRight ? right : inner);
    }
    // The most digits of the items of a list of arguments.
    const auto most = [&](const Node& of) {
        Node list;
        simdjson::dom::array items;
        double digits = 0;
        if (Member(of, "args", list) && Items(list, items))
            for (const Node item : items)
                digits = std::max(digits, NumericDigits(item, sizes));
        return digits;
    };
    if (Member(node, "CaseExpr", inner)) {
        Node whens, result;
        simdjson::dom::array list;
        double digits = Member(inner, "defresult", result) ? NumericDigits(result, sizes) : 0;
        if (Member(inner, "args", whens) && Items(whens, list))
            for (const Node when : list) {
                Node clause;
                if (Member(when, "CaseWhen", clause) && Member(clause, "result", result))
                    digits = std::max(digits, NumericDigits(result, sizes));
            }
        return digits;
    }
    if (Member(node, "CoalesceExpr", inner) || Member(node, "MinMaxExpr", inner))
        return most(inner);
    // Aggregates of numbers keep their digits (a sum over rows adds a few);
    // an average's scale and a rounding's go to 2,000 digits at most.
    const std::string function = Member(node, "FuncCall", inner) ? LastName(inner, "funcname") : std::string();
    if (function == "coalesce" || function == "greatest" || function == "least" || function == "nullif")
        return most(inner) + 20;
    if (const ReaderFunction* listed = ListedFunction(function)) {
        if (listed->digits == Digits::Kept)
            return most(inner) + 20;
        if (listed->digits == Digits::Scaled)
            return most(inner) + 2000;
        const std::vector<Node> args = ListOf(inner, "args");
        if ((function == "power" || function == "pow") && args.size() == 2)
            return PowerDigits(NumericDigits(args[0], sizes), args[1]);
    }
    Sizes scratch = sizes;
    return double(SizeOf(node, scratch));
}

void NumericWork(Sizes& sizes, const std::string& by, double work)
{
    sizes.numericWork += work;
    if (work > sizes.numericByMost) {
        sizes.numericByMost = work;
        sizes.numericBy = by;
    }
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

// Whether a value is jsonb (or json): a cast to it, what a jsonb function
// makes, a jsonb operator over one, or a column of a CTE or subquery that
// gives one.
bool IsJsonbOnce(const Node& node, const Sizes& sizes);

bool IsJsonb(const Node& node, const Sizes& sizes)
{
    const char* place = Place(node);
    if (place && sizes.jsonbFound) {
        if (const auto found = sizes.jsonbFound->find(place); found != sizes.jsonbFound->end())
            return found->second;
    }
    const bool jsonb = IsJsonbOnce(node, sizes);
    if (place && sizes.jsonbFound)
        (*sizes.jsonbFound)[place] = jsonb;
    return jsonb;
}

bool IsJsonbOnce(const Node& node, const Sizes& sizes)
{
    std::string_view kind;
    Node value, type, left, right;
    if (!Kind(node, kind, value))
        return false;
    if (kind == "TypeCast") {
        const std::string name = Member(value, "typeName", type) ? LastName(type, "names") : std::string();
        return name == "jsonb" || name == "json";
    }
    if (kind == "FuncCall") {
        const std::string name = LastName(value, "funcname");
        const ReaderFunction* listed = ListedFunction(name);
        return listed && (listed->makes == Makes::JsonbOf || listed->makes == Makes::Jsonb ||
                          name == "jsonb_agg" || name == "jsonb_object_agg" || name == "jsonb_extract_path");
    }
    if (kind == "A_Expr") {
        const std::string name = LastName(value, "name");
        return (name == "||" || name == "->" || name == "#>" || name == "-") &&
               ((Member(value, "lexpr", left) && IsJsonb(left, sizes)) ||
                (name == "||" && Member(value, "rexpr", right) && IsJsonb(right, sizes)));
    }
    if (kind == "ColumnRef" && sizes.knownJsonb) {
        const std::vector<std::string> fields = RawNames(value, "fields");
        if (fields.empty())
            return false;
        const std::string column = '\x1f' + fields.back();
        return std::any_of(sizes.knownJsonb->begin(), sizes.knownJsonb->end(), [&](const std::string& key) {
            return key.size() >= column.size() && key.compare(key.size() - column.size(), column.size(), column) == 0 &&
                   (fields.size() < 2 || key == fields[fields.size() - 2] + column);
        });
    }
    return false;
}

// A gathering over rows: each value it gathers within kMaxGatheredItem,
// and all it gathers within kMaxGatheredTotal where the rows are known.
void Gathering(Sizes& sizes, const std::string& by, double item, double rows)
{
    if (int64_t(item) > sizes.gatheredItem) {
        sizes.gatheredItem = Capped(item);
        sizes.gatheredBy = by;
    }
    if (rows >= 0 && item * rows > sizes.gatheredTotal) {
        sizes.gatheredTotal = item * rows;
        sizes.gatheredTotalBy = by;
    }
}

int64_t CallSize(const Node& call, Sizes& sizes)
{
    const std::string name = LastName(call, "funcname");
    const ReaderFunction* listed = ListedFunction(name);
    const ReaderFunction row = listed ? *listed : ReaderFunction{name, Cost::Linear, Makes::Sum, Digits::AsBytes,
                                                                 Reads::Whole};
    std::vector<Node> items;
    const std::vector<int64_t> a = ArgumentSizes(call, sizes, items);
    const bool variadic = Flag(call, "func_variadic");
    // The rest of the call (ORDER BY, FILTER, OVER) is read for its own calls.
    for (const char* part : {"agg_order", "agg_filter", "over"}) {
        Node inner;
        if (Member(call, part, inner))
            SizeOf(inner, sizes);
    }
    if (row.reads == Reads::Whole)
        CountReads(sizes, name, a);
    if (row.digits == Digits::Product) {
        if (items.size() == 2) {
            const double first = NumericDigits(items[0], sizes);
            NumericWork(sizes, name,
                        name == "power" || name == "pow" ? PowerWork(first, items[1], sizes)
                                                          : first * NumericDigits(items[1], sizes));
        } else if (items.size() == 1) { // log of one argument is log10
            NumericWork(sizes, name, std::pow(NumericDigits(items[0], sizes), 2));
        }
    } else if (row.digits == Digits::Square && items.size() == 1) {
        NumericWork(sizes, name, std::pow(NumericDigits(items[0], sizes), 2));
    }
    sizes.overGathered = std::any_of(a.begin(), a.end(), [](int64_t size) { return size >= kGatheredValue; });
    // A row at a time of a gathered value is one of the values gathered.
    if (row.reads == Reads::ByRow && sizes.overGathered) {
        sizes.overGathered = false;
        return Made(sizes, name, double(sizes.gatheredItem) + 16);
    }
    const auto arg = [&](size_t n) { return n < a.size() ? double(a[n]) : 0.0; };
    double sum = 0, most = 0;
    for (const int64_t size : a) {
        sum += double(size);
        most = std::max(most, double(size));
    }
    const auto unsized = [&]() {
        if (sizes.unsized.empty())
            sizes.unsized = name;
        return kUnbounded;
    };
    switch (row.makes) {
    case Makes::Gathered:
        Gathering(sizes, name, most, sizes.rows.empty() ? -1 : sizes.rows.back());
        return kGatheredValue;
    case Makes::Repeat: {
        const int64_t count = a.size() == 2 ? IntegerConstant(items[1]) : -1;
        return count < 0 ? unsized() : Made(sizes, name, arg(0) * double(count));
    }
    case Makes::Pad: {
        const int64_t length = a.size() >= 2 ? IntegerConstant(items[1]) : -1;
        return length < 0 ? unsized() : Made(sizes, name, 4.0 * double(length)); // characters of up to 4 bytes
    }
    case Makes::Fill: {
        Node array;
        double cells = 1;
        if (a.size() < 2 || !Member(items[1], "A_ArrayExpr", array))
            return unsized();
        for (const Node dim : ListOf(array, "elements")) {
            const int64_t n = IntegerConstant(dim);
            if (n < 0)
                return unsized();
            cells *= double(n);
        }
        return Made(sizes, name, (arg(0) + 16) * cells);
    }
    case Makes::Format: {
        const std::optional<std::string> format = a.empty() ? std::nullopt : TextConstant(items[0]);
        // Over VARIADIC, any conversion may read any element of the array.
        std::vector<double> arguments(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
        if (variadic && !arguments.empty())
            arguments.assign(size_t(1) << 16, arguments.back());
        const double size = format ? FormatSize(*format, arguments) : -1;
        return size < 0 ? unsized() : Made(sizes, name, size);
    }
    case Makes::JoinedWith: // over VARIADIC, a separator between every element of the array
        return Made(sizes, name, sum + arg(0) * (variadic ? arg(a.size() - 1) : double(a.size())));
    case Makes::Character:
        return 4;
    case Makes::Number:
        return 64; // a number, a digest
    case Makes::Replaced:
        return Made(sizes, name, arg(0) * (arg(2) + 1));
    case Makes::ArrayText:
        return Made(sizes, name, arg(0) * (arg(1) + arg(2) + 1));
    case Makes::CharOf:
        return Made(sizes, name, arg(0) + 8 * arg(1) + 64);
    case Makes::Elements:
        return Made(sizes, name, 32 * most);
    case Makes::Escaped:
        return Made(sizes, name, 6 * sum + 16);
    case Makes::JsonbOf:
    case Makes::Jsonb:
        return Made(sizes, name, kJsonbGrowth * sum + 16);
    case Makes::Doubled:
        return Made(sizes, name, 2 * sum + 16);
    case Makes::Translated: {
        // Each character may become one of up to 4 bytes, unless what it
        // becomes is plain ASCII.
        const std::optional<std::string> to = items.size() > 2 ? TextConstant(items[2]) : std::nullopt;
        const bool ascii = to && std::all_of(to->begin(), to->end(), [](char c) { return (c & 0x80) == 0; });
        return Made(sizes, name, arg(0) * (ascii ? 1 : 4) + 16);
    }
    case Makes::Sum:
        break;
    }
    // A power has as many digits as its base's times its exponent.
    if ((name == "power" || name == "pow") && items.size() == 2)
        return Made(sizes, name, std::max(sum + 16, PowerDigits(NumericDigits(items[0], sizes), items[1])));
    // The rest make at most the sum of their arguments (concat, overlay,
    // array_cat, json_build_object and the like), most of them far less.
    return Made(sizes, name, sum + 16);
}

int64_t ChildrenSizes(const Node& node, Sizes& sizes, bool add)
{
    simdjson::dom::array items;
    simdjson::dom::object object;
    double total = 0, most = 0;
    const auto one = [&](const Node& child) {
        const double size = double(SizeOf(child, sizes));
        total += size;
        most = std::max(most, size);
    };
    if (Items(node, items)) {
        for (const Node item : items)
            one(item);
    } else if (node.get(object) == simdjson::SUCCESS) {
        for (const auto field : object)
            one(field.value);
    }
    return Capped(add ? total : most);
}

// The rows a SELECT reads where its FROM tells them: a generate_series of
// constants, a VALUES list, or none; -1 for any other FROM item.
double SelectRows(const Node& select)
{
    const std::vector<Node> values = ListOf(select, "valuesLists");
    if (!values.empty())
        return double(values.size());
    double rows = 1;
    for (const Node& item : ListOf(select, "fromClause")) {
        Node function, call;
        const std::vector<Node> functions =
            Member(item, "RangeFunction", function) ? ListOf(function, "functions") : std::vector<Node>();
        Node list;
        std::vector<Node> inner;
        if (functions.size() == 1 && Member(functions[0], "List", list))
            inner = ListOf(list, "items");
        if (inner.empty() || !Member(inner[0], "FuncCall", call) || LastName(call, "funcname") != "generate_series")
            return -1;
        const std::vector<Node> args = ListOf(call, "args");
        const int64_t first = args.size() >= 2 ? IntegerConstant(args[0]) : -1;
        const int64_t last = args.size() >= 2 ? IntegerConstant(args[1]) : -1;
        const int64_t step = args.size() == 3 ? IntegerConstant(args[2]) : 1;
        if (first < 0 || last < 0 || step <= 0)
            return -1;
        rows *= double(std::max<int64_t>(last - first, 0)) / double(step) + 1;
    }
    return rows;
}

// A SELECT (or a branch of a UNION and the like, which the tree gives
// unwrapped) read with its FROM items as the innermost scope.
int64_t SelectSizes(const Node& select, Sizes& sizes)
{
    sizes.scopes.emplace_back();
    sizes.rows.push_back(SelectRows(select));
    Node from;
    simdjson::dom::array list;
    std::vector<Node> pending;
    if (Member(select, "fromClause", from) && Items(from, list))
        pending.assign(list.begin(), list.end());
    while (!pending.empty()) {
        const Node item = pending.back();
        pending.pop_back();
        simdjson::dom::object kinds;
        std::string name;
        Binding binding;
        if (item.get(kinds) != simdjson::SUCCESS || kinds.size() != 1)
            continue;
        const std::string_view kind = (*kinds.begin()).key;
        const Node inner = (*kinds.begin()).value;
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
    int64_t size = 0;
    simdjson::dom::object fields;
    const bool recursive = sizes.recursive;
    if (select.get(fields) == simdjson::SUCCESS)
        for (const auto field : fields) {
            sizes.recursive = field.key == "withClause" ? Flag(field.value, "recursive") : recursive;
            size = std::max(size, field.key == "larg" || field.key == "rarg" ? SelectSizes(field.value, sizes)
                                                                              : SizeOf(field.value, sizes));
        }
    sizes.recursive = recursive;
    sizes.scopes.pop_back();
    sizes.lastRows = sizes.rows.back();
    sizes.rows.pop_back();
    return size;
}

// The largest value the node makes (what it is as a value); the bounds of
// what it and its parts make and read gathered in sizes.
int64_t SizeOf(const Node& node, Sizes& sizes)
{
    simdjson::dom::object object;
    simdjson::dom::array items;
    if (Items(node, items))
        return ChildrenSizes(node, sizes, false);
    if (node.get(object) != simdjson::SUCCESS)
        return 0;
    if (object.size() != 1)
        return ChildrenSizes(node, sizes, false);
    const std::string_view key = (*object.begin()).key;
    const Node value = (*object.begin()).value;
    if (key == "A_Const") {
        const int64_t size = ConstantSize(node);
        return size < 0 ? 8 : size;
    }
    if (key == "ColumnRef")
        return ColumnSize(value, sizes);
    if (key == "ParamRef")
        return sizes.column;
    if (key == "FuncCall")
        return CallSize(value, sizes);
    if (key == "A_Expr") {
        Node left, right;
        std::vector<int64_t> sides;
        if (Member(value, "lexpr", left))
            sides.push_back(SizeOf(left, sizes));
        if (Member(value, "rexpr", right))
            sides.push_back(SizeOf(right, sizes));
        const std::string name = LastName(value, "name");
        CountReads(sizes, name, sides);
        if (NumericOperator(name) && sides.size() == 2 && RawMember(value, "kind") == "AEXPR_OP")
            NumericWork(sizes, name,
                        name == "^" ? PowerWork(NumericDigits(left, sizes), right, sizes)
                                    : NumericDigits(left, sizes) * NumericDigits(right, sizes));
        sizes.overGathered =
            std::any_of(sides.begin(), sides.end(), [](int64_t side) { return side >= kGatheredValue; });
        double sum = 0;
        for (const int64_t side : sides)
            sum += double(side);
        // jsonb's || builds the tree of both sides' values before it writes
        // the binary form it gives.
        if (name == "^" && sides.size() == 2)
            sum = std::max(sum, NumericDigits(node, sizes));
        if (name == "||" && ((Member(value, "lexpr", left) && IsJsonb(left, sizes)) ||
                             (Member(value, "rexpr", right) && IsJsonb(right, sizes))) && !sizes.overGathered)
            sizes.made += sum;
        return Made(sizes, name, sum);
    }
    if (key == "TypeCast") {
        // A cast is a call of its type's input, which reads the whole value.
        Node argument, type;
        const int64_t size = Member(value, "arg", argument) ? SizeOf(argument, sizes) : 0;
        const std::string to = Member(value, "typeName", type) ? LastName(type, "names") : std::string();
        CountReads(sizes, to.empty() ? "a cast" : "a cast to " + to, {size});
        // jsonb holds its values in a binary form some times the text's size.
        if (to == "jsonb" && !(Member(value, "arg", argument) && IsJsonb(argument, sizes)))
            return Made(sizes, "a cast to jsonb", kJsonbGrowth * double(size));
        return size;
    }
    if (key == "A_ArrayExpr" || key == "RowExpr") {
        // An array or a row holds all its elements together.
        double parts = 0;
        for (const Node& element : ListOf(value, key == "RowExpr" ? "args" : "elements"))
            parts += double(SizeOf(element, sizes));
        sizes.overGathered = parts >= double(kGatheredValue);
        return Made(sizes, key == "RowExpr" ? "ROW" : "ARRAY", parts);
    }
    if (key == "SelectStmt")
        return SelectSizes(value, sizes);
    if (key == "ResTarget") {
        const int64_t size = ChildrenSizes(value, sizes, false);
        if (sizes.feeds) {
            sizes.fedColumns = std::max(sizes.fedColumns, size);
            sizes.fed[sizes.feeding] = std::max(sizes.fed[sizes.feeding], size);
            Node val;
            std::string column = RawMember(value, "name");
            if (column.empty() && Member(value, "val", val))
                column = FigureName(val);
            const std::string key = sizes.feeding + '\x1f' + column;
            if (sizes.byColumn)
                sizes.fed[key] = std::max(sizes.fed[key], size);
            if (Member(value, "val", val) && IsJsonb(val, sizes))
                sizes.fedJsonb.insert(key);
            if (Member(value, "val", val)) {
                const int64_t digits = std::min(Capped(NumericDigits(val, sizes)), kUnbounded);
                sizes.fedDigits[sizes.feeding] = std::max(sizes.fedDigits[sizes.feeding], digits);
                if (sizes.byColumn)
                    sizes.fedDigits[key] = std::max(sizes.fedDigits[key], digits);
            }
        }
        return size;
    }
    if (key == "CommonTableExpr" || key == "RangeSubselect" || key == "SubLink") {
        // What a CTE or a subquery of FROM gives is read as columns; what a
        // subquery in an expression gives is its value, not a column.
        const bool feeds = sizes.feeds;
        const std::string feeding = sizes.feeding;
        Node alias;
        sizes.feeds = key != "SubLink";
        sizes.feeding = key == "CommonTableExpr"                 ? RawMember(value, "ctename")
                        : Member(value, "alias", alias) ? RawMember(alias, "aliasname")
                                                        : std::string();
        // Column names given beside the query rename its columns by place.
        const bool byColumn = sizes.byColumn;
        sizes.byColumn = RawNames(value, "aliascolnames").empty() &&
                         !(Member(value, "alias", alias) && !RawNames(alias, "colnames").empty());
        int64_t size = ChildrenSizes(value, sizes, false);
        sizes.feeds = feeds;
        sizes.feeding = feeding;
        sizes.byColumn = byColumn;
        Node query, select;
        if (key == "CommonTableExpr" && sizes.recursive && Member(value, "ctequery", query) &&
            Member(query, "SelectStmt", select) && RawMember(select, "op") == "SETOP_UNION" && !Flag(select, "all") &&
            size > sizes.recursiveRow) {
            sizes.recursiveRow = size;
            sizes.recursiveBy = RawMember(value, "ctename");
        }
        if (key != "SubLink" || RawMember(value, "subLinkType") != "ARRAY_SUBLINK")
            return size;
        Gathering(sizes, "ARRAY(SELECT ...)", double(size), sizes.lastRows);
        return kGatheredValue;
    }
    if (key == "RangeFunction") {
        const int64_t size = ChildrenSizes(value, sizes, false);
        std::string name;
        Binding binding;
        FromItem(key, value, *sizes.walk, name, binding);
        sizes.fedColumns = std::max(sizes.fedColumns, size);
        sizes.fed[name] = std::max(sizes.fed[name], size);
        return size;
    }
    if (key == "NullTest" || key == "BoolExpr" || key == "BooleanTest") {
        ChildrenSizes(value, sizes, false);
        return 8;
    }
    return ChildrenSizes(value, sizes, false);
}

std::string Bytes(int64_t bytes) { return bytes >= kUnbounded ? "any number of" : std::to_string(bytes); }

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
        std::map<const char*, double> digitsFound;
        next.digitsFound = &digitsFound;
        std::map<const char*, bool> jsonbFound;
        next.jsonbFound = &jsonbFound;
        const std::map<std::string, int64_t> known = sizes.fed;
        const std::map<std::string, int64_t> knownDigits = sizes.fedDigits;
        const std::set<std::string> knownJsonb = sizes.fedJsonb;
        next.knownJsonb = &knownJsonb;
        next.known = round == 0 ? nullptr : &known;
        next.knownDigits = round == 0 ? nullptr : &knownDigits;
        SizeOf(tree, next);
        const int64_t column = std::max<int64_t>(MiniFrad::MaxTextLength, next.fedColumns);
        const int64_t grew = column - sizes.column;
        const bool settled = round > 0 && next.fed == known && next.fedJsonb == knownJsonb;
        next.known = nullptr;
        next.knownDigits = nullptr;
        next.knownJsonb = nullptr;
        sizes = std::move(next);
        sizes.digitsFound = nullptr;
        sizes.jsonbFound = nullptr;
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
    if (!sizes.unsized.empty()) {
        error = "The statement may call " + sizes.unsized +
                " only with constant sizes (a count, a length, the dimensions, the widths): PostgreSQL holds each "
                "value whole";
        return false;
    }
    if (sizes.largest > kMaxMadeValue) {
        error = "The statement may not make a value of more than " + std::to_string(kMaxMadeValue) + " bytes (" +
                sizes.largestBy + " could make " + Bytes(sizes.largest) + "): PostgreSQL holds each value whole";
        return false;
    }
    if (sizes.gatheredItem > kMaxGatheredItem) {
        error = "The statement may not gather values of more than " + std::to_string(kMaxGatheredItem) +
                " bytes with " + sizes.gatheredBy + " (they could be " + Bytes(sizes.gatheredItem) +
                "): PostgreSQL holds what it gathers whole";
        return false;
    }
    if (sizes.gatheredTotal > kMaxGatheredTotal) {
        error = "The statement may not gather more than " + std::to_string(int64_t(kMaxGatheredTotal)) +
                " bytes with " + sizes.gatheredTotalBy + " (its rows could give " +
                Bytes(Capped(sizes.gatheredTotal)) + "): PostgreSQL holds what it gathers whole";
        return false;
    }
    if (sizes.recursiveRow > kMaxRecursiveRow) {
        error = "The statement's recursive UNION may not give rows of more than " + std::to_string(kMaxRecursiveRow) +
                " bytes (" + sizes.recursiveBy + " could give " + Bytes(sizes.recursiveRow) +
                "): PostgreSQL holds every row it gave to tell the new ones; UNION ALL keeps none";
        return false;
    }
    if (sizes.made > double(kMaxRowReads)) {
        error = "The statement's calls may not make more than " + std::to_string(kMaxRowReads) +
                " bytes in one row (" + sizes.largestBy + " could make " + Bytes(sizes.largest) +
                "): PostgreSQL holds one row's values together";
        return false;
    }
    if (sizes.reads > double(kMaxRowReads)) {
        error = "The statement's calls may not read more than " + std::to_string(kMaxRowReads) +
                " bytes in one row (" + sizes.readsBy + " could read " + Bytes(sizes.readsByMost) +
                "): PostgreSQL could not stop one row's calls at the time limit";
        return false;
    }
    if (sizes.numericWork > double(kMaxNumericWork)) {
        error = "The statement's numeric arithmetic may not take more than " + std::to_string(kMaxNumericWork) +
                " digit products in one row (" + sizes.numericBy + " could take " +
                Bytes(Capped(sizes.numericByMost)) +
                "): PostgreSQL could not stop one row's calls at the time limit";
        return false;
    }
    return true;
}

} // namespace DataServer::Grammar
