// The numeric, text, array and control dispatch: operators are computed here,
// functions are found by their catalogue name in one table per dispatch and
// called with the output of their result kind.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>

namespace DASHEVAL {

namespace {

// RAND draws from one generator for the process, seeded once at start; the
// lock lets evaluators on several threads draw safely.
std::mt19937_64 gen64(static_cast<uint64_t>(std::time(nullptr)));
std::uniform_real_distribution<double> distrN(0.0, 1.0);
std::mutex randomLock;

// The lock covers the distribution as well as the generator, because a draw may change the state
// of either one.
double DrawRandom()
{
    std::lock_guard<std::mutex> hold(randomLock);
    return distrN(gen64);
}

// The keys are views and own no text, so a name put in here must stay alive as long as the tables
// do; string literals, as in the lists below, meet this.
struct BodyTables {
    std::unordered_map<std::string_view, NumericBody> numeric;
    std::unordered_map<std::string_view, TextBody> text;
    std::unordered_map<std::string_view, ControlBody> control;
};

// Bodies of the functions built so far, by catalogue name. A catalogue name
// without a body here evaluates to "#NAME?".
const BodyTables& Bodies()
{
    // The lambda runs once, on the first lookup, and the language makes other threads wait for it.
    // After that the tables are only read, so lookups need no lock.
    static const BodyTables tables = [] {
        BodyList list;
        // An entry holds a kind, the body for integers and the body for doubles. Kind 0 lets the
        // type of the running EvalNumeric choose, as for SUM; a set kind fixes the result whatever
        // the arguments were, so ROW gives an integer even when the node is evaluated as a double.
        list.numeric = {
            {"SUM", {0, &DashEval::SUM<long>, &DashEval::SUM<double>}},
            {"SQRT", {KindDouble, nullptr, &DashEval::SQRT}},
            {"COLUMN", {KindLong, &DashEval::COLUMN, nullptr}},
            {"ROW", {KindLong, &DashEval::ROW, nullptr}},
        };
        list.text = {
            {"CONCAT", &DashEval::CONCAT},
            {"CHAR", &DashEval::CHAR},
        };
        list.control = {
            {"IF", &DashEval::IF},
        };
        AddNumberBodies(list);
        AddDateBodies(list);
        AddTextBodies(list);
        AddRegexBodies(list);
        AddFuzzyBodies(list);
        AddLogicalBodies(list);
        AddStatisticsBodies(list);
        AddCriteriaBodies(list);
        AddLookupBodies(list);
        AddSentimentBodies(list);
        BodyTables built;
        // insert keeps the first entry of a name and drops later ones without a word, so a name
        // listed twice runs the body that comes first in the list.
        built.numeric.insert(list.numeric.begin(), list.numeric.end());
        built.text.insert(list.text.begin(), list.text.end());
        built.control.insert(list.control.begin(), list.control.end());
        return built;
    }();
    return tables;
}

const std::unordered_map<std::string_view, NumericBody>& NumericBodies() { return Bodies().numeric; }
const std::unordered_map<std::string_view, TextBody>& TextBodies() { return Bodies().text; }
const std::unordered_map<std::string_view, ControlBody>& ControlBodies() { return Bodies().control; }

bool IsComparison(const std::string& op)
{
    return op == "<>" || op == "=" || op == ">" || op == "<" || op == ">=" || op == "<=";
}

// The last return stands for "<=" and also catches any unknown operator, so callers test
// IsComparison first. With a NaN operand only "<>" is true.
template <typename T> bool Compare(const std::string& op, const T& a, const T& b)
{
    if (op == "<>")
        return a != b;
    if (op == "=")
        return a == b;
    if (op == ">")
        return a > b;
    if (op == "<")
        return a < b;
    if (op == ">=")
        return a >= b;
    return a <= b;
}

} // namespace

// Reads evalSpec, which has to belong to this node. With two fixed and one optional parameter, 2
// or 3 children pass and 1 or 4 do not. Operators and functions that are not Fixed pass with any
// count and check their children themselves.
bool DashEval::ArityOK(int node) const
{
    const size_t count = nodeChildren[node].size();
    const size_t fixedCount = evalSpec.fixedTypes.size();
    return evalSpec.funcType != EvalSpec::Fixed ||
           (count >= fixedCount && count <= fixedCount + evalSpec.optionalTypes.size());
}

// Computes the functions that need no table entry. The handled flag separates "not one of these
// names" from "one of these, but it failed": both return false, and only the first lets
// EvalNumeric go on to the table.
template <typename T> bool DashEval::EvalOwnNumeric(int node, T& out, bool& handled)
{
    handled = true;
    const std::string& name = evalSpec.name;
    const std::vector<int32_t>& children = nodeChildren[node];
    if (name == "ABS" || name == "NEG") {
        T value;
        if (children.empty() || !ChildToVal(children[0], value))
            return Fail(ETypes::Value);
        // ABS keeps a value that is not negative; otherwise both names subtract from zero, so
        // ABS(-3) gives 3 and NEG(3) gives -3. ArithSub is what the minus operator uses, so the
        // smallest integer is treated as it is in a subtraction.
        out = name == "ABS" && value >= 0 ? value : ArithSub(T(0), value);
        return true;
    }
    if (name == "PI") {
        // The kind has to change along with the value: the node may have been inferred as an
        // integer, and the caller stores whichever result field resultKind names. Setting
        // resultDouble alone would leave the 0 in resultLong as the answer.
        resultKind = KindDouble;
        resultDouble = 3.141592653589793;
        return true;
    }
    if (name == "RAND") {
        resultKind = KindDouble;
        resultDouble = DrawRandom();
        return true;
    }
    if (name == "NOW" || name == "TODAY") {
        resultKind = KindDouble;
        return name == "NOW" ? NOW(resultDouble) : TODAY(resultDouble);
    }
    if (name == "MROUND") {
        // Both operands are read as doubles even for an integer result, so that the quotient below
        // keeps its fraction until it is rounded.
        double a, b;
        if (children.size() < 2 || !ChildToVal(children[0], a) || !ChildToVal(children[1], b))
            return Fail(ETypes::Value);
        // A value and a multiple of opposite signs give a number error. A zero on either side
        // passes this test, and a zero multiple is answered just below, before it could divide.
        if ((a < 0 && b > 0) || (a > 0 && b < 0))
            return Fail(ETypes::Num);
        if (b == 0) {
            out = 0;
            return true;
        }
        // std::round takes halves away from zero: MROUND(7,2) has the quotient 3.5, which becomes
        // 4 and gives 8, and MROUND(-7,-2) gives -8. The integer branch multiplies as integers, so
        // a large product is not rounded to a double.
        const double quotient = std::round(a / b);
        if constexpr (std::is_same_v<T, long>)
            out = ArithMul(static_cast<long>(b), ToInt(quotient, false));
        else
            out = quotient * b;
        return true;
    }
    if (name == "MAX" || name == "MIN")
        return MaxMin(node, out, name == "MAX");
    handled = false;
    return false;
}

// Evaluates an operator or function node whose kind was inferred as numeric. The caller passes
// resultLong or resultDouble as out and has set resultKind to match; a branch that yields another
// kind sets resultKind and fills that kind's field instead of out.
template <typename T> bool DashEval::EvalNumeric(int node, std::vector<T>& args, T& out)
{
    args.clear();
    out = 0;
    const std::vector<int32_t>& children = nodeChildren[node];
    if (!ArityOK(node))
        return Fail(ETypes::Value);

    // Token kind 1 is an operator and 2 a function; anything else is refused further down.
    if (nodeKinds[node] == 1) {
        // The parser gives a percent sign its one operand.
        if (children.size() == 1 && nodeTokens[node] == "%") {
            args.resize(1);
            if (!ChildToVal(children[0], args[0]))
                return Fail(ETypes::Value);
            resultKind = KindDouble;
            // 5% becomes 0.05, a double even when the operand is an integer.
            resultDouble = static_cast<double>(args[0]) * 0.01;
            return true;
        }
        if (children.size() < 2)
            return Fail(ETypes::Value);
        args.resize(2);
        if (!ChildToVal(children[0], args[0]) || !ChildToVal(children[1], args[1]))
            return Fail(ETypes::Value);
        const T a = args[0];
        const T b = args[1];
        const std::string& op = nodeTokens[node];
        if (op == "+") {
            out = ArithAdd(a, b);
        } else if (op == "*") {
            out = ArithMul(a, b);
        } else if (op == "-") {
            out = ArithSub(a, b);
        } else if (op == "/") {
            if (b == 0)
                return Fail(ETypes::Div0);
            // The quotient is a double for integers too, so 7/2 gives 3.5 and not 3.
            resultKind = KindDouble;
            resultDouble = static_cast<double>(a) / static_cast<double>(b);
        } else if (op == "%") {
            resultKind = KindDouble;
            resultDouble = static_cast<double>(a) * 0.01;
        } else if (op == "&") {
            resultKind = KindText;
            // The numbers are joined as texts: 1&2 gives "12".
            resultText = SLib::STR_FromNum(a) + SLib::STR_FromNum(b);
        } else if (op == "^") {
            const double base = static_cast<double>(a), power = static_cast<double>(b);
            const double value = std::pow(base, power);
            // A power too large for a double, or one without a real value
            // ((-8)^0.5, 0^-1), is no number to show or compute with.
            if (!std::isfinite(value) && std::isfinite(base) && std::isfinite(power))
                return Fail(ETypes::Num);
            resultKind = KindDouble;
            resultDouble = value;
        } else if (IsComparison(op)) {
            // Two single numbers compare to the text TRUE or FALSE, while EvalString and EvalArray
            // give the integers 1 and 0. A parent node therefore sees a text child here.
            resultKind = KindText;
            resultText = Compare(op, a, b) ? "TRUE" : "FALSE";
        } else {
            return Fail(ETypes::Name);
        }
        return true;
    }
    if (nodeKinds[node] != 2)
        return Fail(ETypes::Name);

    bool handled = false;
    // These names are tried before the table, so a table entry called MAX or PI would not be
    // reached.
    const bool ok = EvalOwnNumeric(node, out, handled);
    if (handled)
        return ok;
    auto body = NumericBodies().find(evalSpec.name);
    if (body == NumericBodies().end())
        return Fail(ETypes::Name);
    const NumericBody& entry = body->second;
    // With kind 0 the template type decides: SUM runs its integer body when T is long and its
    // double body otherwise. A missing body for the chosen type counts as an unknown name.
    if (entry.kind == KindLong || (entry.kind == 0 && std::is_same_v<T, long>)) {
        if (!entry.asLong)
            return Fail(ETypes::Name);
        // The kind is set before the call, so that an error or another kind set by the body stands
        // afterwards.
        resultKind = KindLong;
        return (this->*entry.asLong)(node, resultLong);
    }
    if (!entry.asDouble)
        return Fail(ETypes::Name);
    resultKind = KindDouble;
    return (this->*entry.asDouble)(node, resultDouble);
}

// The driver calls these templates from another source file, where their bodies cannot be seen, so
// both types have to be instantiated here. A further type would need its own line.
template bool DashEval::EvalNumeric<long>(int, std::vector<long>&, long&);
template bool DashEval::EvalNumeric<double>(int, std::vector<double>&, double&);

// Handles nodes inferred as text. The result is not bound to be a text: comparisons and arithmetic
// below turn the node into a number by changing resultKind, while "&" and the table functions
// start from the text kind set by the driver.
bool DashEval::EvalString(int node)
{
    argTexts.clear();
    resultText.clear();
    const std::vector<int32_t>& children = nodeChildren[node];
    if (!ArityOK(node))
        return Fail(ETypes::Value);

    if (nodeKinds[node] == 1) {
        if (children.size() < 2)
            return Fail(ETypes::Value);
        argTexts.resize(2);
        if (!ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argTexts[1]))
            return Fail(ETypes::Value);
        const std::string& a = argTexts[0];
        const std::string& b = argTexts[1];
        const std::string& op = nodeTokens[node];
        if (op == "&") {
            resultText = a + b;
            return true;
        }
        // Texts compare byte by byte, each comparison like "=".
        if (IsComparison(op)) {
            resultKind = KindLong;
            // The order is that of the bytes, not of numbers or of a language: "10"<"9" gives 1,
            // and "a"="A" gives 0.
            resultLong = Compare(op, a, b) ? 1 : 0;
            return true;
        }
        // Arithmetic works on texts that hold numbers: "3"+"4" gives the integer 7 and "3"+"0.5"
        // the double 3.5. A text that is no number fails the node.
        if (op == "+" || op == "-" || op == "*" || op == "/") {
            argLongs.assign(2, 0);
            argDoubles.assign(2, 0.0);
            bool anyDouble = false;
            for (int k = 0; k < 2; ++k) {
                const int kind = ConvertStringToNum(argTexts[k], argLongs[k], argDoubles[k]);
                if (kind == -1)
                    return Fail(ETypes::Value);
                anyDouble = anyDouble || kind == KindDouble;
            }
            if (op == "/") {
                // Division and the mixed case read argDoubles for both operands, so they count on
                // ConvertStringToNum filling the double for an integer text as well.
                if (argDoubles[1] == 0)
                    return Fail(ETypes::Div0);
                resultKind = KindDouble;
                resultDouble = argDoubles[0] / argDoubles[1];
            } else if (!anyDouble) {
                resultKind = KindLong;
                resultLong = op == "+" ? ArithAdd(argLongs[0], argLongs[1])
                           : op == "-" ? ArithSub(argLongs[0], argLongs[1])
                                       : ArithMul(argLongs[0], argLongs[1]);
            } else {
                resultKind = KindDouble;
                resultDouble = op == "+" ? argDoubles[0] + argDoubles[1]
                             : op == "-" ? argDoubles[0] - argDoubles[1]
                                         : argDoubles[0] * argDoubles[1];
            }
            return true;
        }
        return Fail(ETypes::Name);
    }
    if (nodeKinds[node] != 2)
        return Fail(ETypes::Name);
    auto body = TextBodies().find(evalSpec.name);
    if (body == TextBodies().end())
        return Fail(ETypes::Name);
    return (this->*body->second)(node, resultText);
}

void DashEval::EvalControl(int node)
{
    // A control function skips InferKind, so an error in one of its children does not fail it
    // beforehand; the body decides which children matter. The children have been evaluated by
    // then. Results left by the previous node are cleared first, and integer is the kind unless
    // the body sets another.
    ClearOutputs();
    ClearInputs();
    resultKind = KindLong;
    auto body = ControlBodies().find(evalSpec.name);
    if (body == ControlBodies().end()) {
        Fail(ETypes::Name);
        return;
    }
    (this->*body->second)(node);
}

// ---- Numeric arrays ----

template <typename T>
bool DashEval::EvalArray(int node, std::vector<std::vector<T>>& operands, std::vector<T>& result)
{
    operands.clear();
    result.clear();
    const std::vector<int32_t>& children = nodeChildren[node];
    // Token kind 3 is an array written out in braces. Its elements are converted one by one, and
    // the first one that fails ends the array with its error.
    if (nodeKinds[node] == 3) {
        result.reserve(children.size());
        for (int child : children) {
            if (nodeKinds[child] == KindError)
                return Fail(ChildError(child));
            T value;
            if (!ChildToVal(child, value))
                return Fail(ETypes::Value);
            result.push_back(value);
        }
        return true;
    }
    if (nodeKinds[node] != 1)
        return true;
    if (children.size() < 2)
        return Fail(ETypes::Value);
    operands.resize(2);
    // A plain number beside an array counts as an array of one element, so
    // A1:A3+1 adds 1 to each cell.
    for (int k = 0; k < 2; ++k) {
        if (ChildToArray(children[k], operands[k]))
            continue;
        const int kind = nodeKinds[children[k]];
        T value;
        // Only number tokens and computed numbers are widened to one element; other kinds that
        // ChildToArray refuses make a value error.
        if (kind == 4 || kind == 6 || kind == KindLong || kind == KindDouble) {
            if (ChildToVal(children[k], value)) {
                operands[k].assign(1, value);
                continue;
            }
        }
        return Fail(ETypes::Value);
    }
    const std::string& op = nodeTokens[node];
    // The kind handed to ElementwiseArrayOperation must match the vector it fills, since the
    // driver picks the vector to store by kind. Sums, products and differences keep T; the other
    // operators name a result type of their own.
    const int sameKind = std::is_same_v<T, long> ? KindLongArray : KindDoubleArray;
    // An element without a value fails the whole array with its error
    // instead of leaving an infinity or a trap in a cell.
    int elementError = 0;
    if (op == "+") {
        ElementwiseArrayOperation(operands, [](T a, T b) { return ArithAdd(a, b); }, result, sameKind);
    } else if (op == "*") {
        ElementwiseArrayOperation(operands, [](T a, T b) { return ArithMul(a, b); }, result, sameKind);
    } else if (op == "-") {
        ElementwiseArrayOperation(operands, [](T a, T b) { return ArithSub(a, b); }, result, sameKind);
    } else if (op == "/") {
        ElementwiseArrayOperation(
            operands,
            [&elementError](T a, T b) {
                if (b == 0) {
                    elementError = ETypes::Div0;
                    // The zero only fills the place: the error noted here fails the whole array
                    // once the operation is over, so {1,2}/{1,0} gives the division error and no
                    // elements.
                    return 0.0;
                }
                return static_cast<double>(a) / static_cast<double>(b);
            },
            resultDoubles, KindDoubleArray);
    } else if (op == "%") {
        ElementwiseArrayOperation(
            operands,
            [&elementError](T a, T b) {
                const long x = std::is_same_v<T, long> ? static_cast<long>(a) : ToInt(static_cast<double>(a), false);
                const long y = std::is_same_v<T, long> ? static_cast<long>(b) : ToInt(static_cast<double>(b), false);
                // The remainder by zero has no value, and the smallest
                // integer by -1 overflows (as do NaN and numbers beyond the
                // 64-bit range, which truncate to it).
                if (y == 0) {
                    // The first error met is kept, so a later element cannot replace it with a
                    // different one.
                    elementError = elementError ? elementError : static_cast<int>(ETypes::Div0);
                    return 0L;
                }
                if (x == std::numeric_limits<long>::min() && y == -1) {
                    elementError = elementError ? elementError : static_cast<int>(ETypes::Num);
                    return 0L;
                }
                // The remainder takes the sign of the first operand: 7%4 is 3 and -7%4 is -3.
                return x % y;
            },
            resultLongs, KindLongArray);
    } else if (op == "&") {
        ElementwiseArrayOperation(
            operands, [](T a, T b) { return SLib::STR_FromNum(a) + SLib::STR_FromNum(b); }, resultTexts,
            KindTextArray);
    } else if (op == "^") {
        ElementwiseArrayOperation(
            operands, [](T a, T b) { return std::pow(static_cast<double>(a), static_cast<double>(b)); },
            resultDoubles, KindDoubleArray);
    } else if (IsComparison(op)) {
        ElementwiseArrayOperation(
            operands, [&op](T a, T b) { return Compare(op, a, b) ? 1L : 0L; }, resultLongs, KindLongArray);
    } else {
        return Fail(ETypes::Name);
    }
    // The lambdas cannot leave the operation early, so the error is raised only here. It has to
    // come last, to replace the array kind the operation was given.
    if (elementError)
        return Fail(elementError);
    return true;
}

template bool DashEval::EvalArray<long>(int, std::vector<std::vector<long>>&, std::vector<long>&);
template bool DashEval::EvalArray<double>(int, std::vector<std::vector<double>>&, std::vector<double>&);

} // namespace DASHEVAL
