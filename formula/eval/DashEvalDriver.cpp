// The evaluation driver: one pass over the node table, children before
// parents, inferring each node's result kind from its catalogue entry and its
// children, handing it to the evaluator of that kind and storing its value for
// its parent; the root's value becomes the formula's text.
#include "formula/eval/DashEval.h"

#include <cctype>
#include <cstdio>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/basics/VectorTools.h"
#include "data/values/IO_Datetimes.h"

namespace DASHEVAL {

// Writes a number with at most 15 significant digits, which hides the noise of binary fractions:
// 0.1+0.2 is shown as 0.3. The digits and the exponent are taken apart first and the decimal point
// is then placed according to the exponent.
std::string FormatResultNumber(double value)
{
    char buffer[64];
    // Infinity and NaN have no digits or exponent to take apart, so they are written as
    // std::to_chars spells them.
    if (!std::isfinite(value)) {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    }
    // Negative zero equals zero as well, so it is shown as 0 without a sign.
    if (value == 0.0)
        return "0";
    // 15 significant digits as d.dddddddddddddde+XX, then placed by hand.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    std::string_view text(buffer, end - buffer);
    const bool negative = text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over: "e+03" is
    // read from "03", "e-03" from "-03".
    const size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    std::string digits;
    // Drops the point: 1234.5 arrives as 1.23450000000000e+03 and leaves the digits 12345 with
    // exponent 3 once the trailing zeros are gone. At least one digit is kept.
    digits.push_back(text[0]);
    digits.append(text.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = negative ? "-" : "";
    // Exponents from -7 to 20 are written out in full and the rest in scientific form: 1e-7 gives
    // 0.0000001, 1e-8 gives 1e-8, and 1e21 gives 1e+21.
    if (exponent < -7 || exponent > 20) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        // 0.00123 has the digits 123 and exponent -3, so two zeros go between the point and the
        // digits.
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    // The count of digits before the point. 1234.5 has four and splits into 1234 and 5; 1200 has
    // only the digits 12 left and is filled up with two zeros.
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0');
    } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return out;
}

namespace {

// Gives {1,2,3}, and {} for an empty array. Texts go in without quotes or escapes, so a comma
// inside an element looks like a separator.
template <typename T> std::string JoinArray(const std::vector<T>& values)
{
    std::string out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        if constexpr (std::is_same_v<T, std::string>)
            out += values[i];
        else
            out += SLib::STR_FromNum(values[i]);
    }
    out.push_back('}');
    return out;
}

} // namespace

// Turns the result field named by resultKind into text. The return value tells success from
// failure: an error still writes its error text into out, while a kind without a value empties it.
bool DashEval::WriteOutput(std::string& out)
{
    switch (resultKind) {
    case KindLong: {
        // Written straight into out, without a text of its own first.
        char digits[24];
        // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the buffer
        // holds any value and the conversion needs no error check.
        out.assign(digits, std::to_chars(digits, digits + sizeof digits, resultLong).ptr);
        return true;
    }
    case KindDouble: out = FormatResultNumber(resultDouble); return true;
    case KindText: out = resultText; return true;
    case KindLongArray: out = JoinArray(resultLongs); return true;
    case KindDoubleArray: out = JoinArray(resultDoubles); return true;
    case KindTextArray: out = JoinArray(resultTexts); return true;
    case KindError: out = ETypes::GetErrorString(errorCode); return false;
    default: out.clear(); return false;
    }
}

// Evaluates a table of one node that is not a function. There is no parent to read the token, so
// it is converted here. Besides out, the result fields are set, since a caller such as
// DateOfFormula reads the value from them.
bool DashEval::EvalSingleToken(std::string& out)
{
    const int kind = nodeKinds[0];
    if (kind >= 31 && kind <= 38) {
        const NodeLinkList links = Links(0);
        // Only a reference to exactly one cell has a value of its own here; a range, or a link
        // without a cell, ends as a reference error.
        const CellResult* cell = links && links->size() == 1 ? LinkedCell((*links)[0]) : nullptr;
        if (!cell) {
            Fail(ETypes::Ref);
        } else if (cell->IsBlank()) {
            // A formula that is just a reference to a blank cell shows 0, not an empty text.
            resultKind = KindLong;
            resultLong = 0;
        } else {
            int cellKind;
            // The overloads are tried in turn, single value first and then each array type, until
            // one reports that the cell holds its type. A cell holding an error hands over the
            // code in resultLong, which is why it is copied to errorCode.
            if (cell->GetResult(resultLong, resultDouble, resultText, cellKind)) {
                resultKind = cellKind;
                if (cellKind == KindError)
                    errorCode = static_cast<int32_t>(resultLong);
            } else if (cell->GetResult(resultLongs)) {
                resultKind = KindLongArray;
            } else if (cell->GetResult(resultDoubles)) {
                resultKind = KindDoubleArray;
            } else if (cell->GetResult(resultTexts)) {
                resultKind = KindTextArray;
            } else {
                Fail(ETypes::Value);
            }
        }
        // The empty kind is written here because WriteOutput would report it as a failure; here it
        // counts as a success.
        if (resultKind == KindText || resultKind == KindNone) {
            out = resultText;
            return resultKind != KindError;
        }
        WriteOutput(out);
        return resultKind != KindError;
    }
    if (kind == 39) {
        const int cast = CastConvertChild(0, resultLong, resultDouble, resultText);
        if (cast == KindLong || cast == KindDouble || cast == KindText) {
            resultKind = cast;
        } else if (cast == KindError) {
            // As with a linked cell, the conversion leaves an error's code in resultLong.
            Fail(static_cast<int>(resultLong));
        } else {
            Fail(ETypes::Value);
        }
        WriteOutput(out);
        return resultKind != KindError;
    }
    const std::string& token = nodeTokens[0];
    if (kind == 10) {
        // A quoted text is the text itself: ="abc" shows abc, as the same
        // text inside any function does, rather than #N/A for a formula that
        // is nothing but a text (kept so on purpose; the case ="abc" of
        // cases/core.txt, DashEvalCases.EveryCaseFileHolds).
        resultKind = KindText;
        resultText = token;
        out = token;
        return true;
    }
    resultKind = CastConvertString(token, resultLong, resultDouble, resultText);
    // A number is written from its value and not from its token, so it looks the same as a
    // computed one.
    if (resultKind == KindLong || resultKind == KindDouble) {
        WriteOutput(out);
        return true;
    }
    // Tokens of kinds 8 and 9 that are no number end as a name error; InferKind gives kind 8 the
    // same error when it is an operand.
    if (kind == 8 || kind == 9) {
        Fail(ETypes::Name);
        WriteOutput(out);
        return false;
    }
    // A token that converts to an error gets its code from its own text and is shown as written,
    // but the formula still counts as failed.
    if (resultKind == KindError)
        errorCode = ETypes::GetErrorType(token);
    out = token;
    return resultKind != KindError;
}

bool DashEval::LookUpSpec(const std::string& token)
{
    // The catalogue files its names by their first letter: an operator or a
    // number is no name, and is told so without its text copied and raised.
    const int first = token.empty() ? 0 : std::toupper(static_cast<unsigned char>(token[0]));
    // Clearing matters: evalSpec is shared from node to node, and without it an operator would be
    // checked against the parameters of the function evaluated before it.
    if (first < 'A' || first > 'Z') {
        evalSpec.Clear();
        return false;
    }
    return evalSpec.Set(token);
}

// Runs the node table once from front to back. Children stand before their parents and the root is
// the last node, so each node finds its operands stored. The evaluators' return values are not
// read: a failure travels in resultKind, is stored like a value, and the parent decides what to do
// with it.
bool DashEval::Eval(std::string& out)
{
    const int n = static_cast<int>(nodeTokens.size());
    // An empty formula is no error: it gives an empty text.
    if (n == 0) {
        out.clear();
        return true;
    }
    Clear();
    rangeTotals.clear();
    nodeSlots.assign(static_cast<size_t>(n), -1);
    // A function alone, such as PI(), is one node as well but has to be computed, so it goes
    // through the loop.
    if (n == 1 && nodeKinds[0] != 2)
        return EvalSingleToken(out);

    for (int i = 0; i < n; ++i) {
        resultKind = KindLong;
        const int tokenKind = nodeKinds[i];
        // A leaf is not evaluated on its own: its parent converts the token when it needs it. A
        // leaf in last place among several nodes means that no root joins them, so there is no
        // result.
        if (nodeChildren[i].empty() && tokenKind != 2) {
            if (i == n - 1)
                return false;
            continue;
        }
        const bool found = LookUpSpec(nodeTokens[i]);
        // For operators and braces the lookup is expected to find nothing and leaves a cleared
        // entry; only for a function is that an unknown name.
        if (!found && tokenKind == 2) {
            Fail(ETypes::Name);
        } else if (evalSpec.funcType == EvalSpec::Custom) {
            EvalControl(i);
        } else if (InferKind(i)) {
            // Kind 4 is InferKind's mark for "integers so far"; with no decimal seen, the node is
            // computed as an integer.
            if (resultKind == 4)
                resultKind = KindLong;
            if (tokenKind == 3) {
                // InferKind gives the kind of the elements, which is lifted to the matching array
                // kind before evaluation: {1,2} becomes an integer array and {1,2.5} a double
                // array.
                if (resultKind == KindLong) {
                    resultKind = KindLongArray;
                    EvalArray(i, argLongArrays, resultLongs);
                } else if (resultKind == KindDouble || resultKind == KindNone) {
                    resultKind = KindDoubleArray;
                    EvalArray(i, argDoubleArrays, resultDoubles);
                } else if (resultKind == KindText) {
                    EvalTextArray(i);
                } else {
                    Fail(ETypes::NA);
                }
            } else {
                switch (resultKind) {
                // Nothing settled the kind, as for a function with an open return kind whose
                // arguments are all quoted texts. It is computed as a double.
                case KindNone:
                    resultKind = KindDouble;
                    EvalNumeric(i, argDoubles, resultDouble);
                    break;
                case KindLong: EvalNumeric(i, argLongs, resultLong); break;
                case KindDouble: EvalNumeric(i, argDoubles, resultDouble); break;
                case KindText: EvalString(i); break;
                case KindLongArray: EvalArray(i, argLongArrays, resultLongs); break;
                case KindDoubleArray: EvalArray(i, argDoubleArrays, resultDoubles); break;
                case KindTextArray: EvalTextArray(i); break;
                default: Fail(ETypes::NA); break;
                }
            }
        }
        // The root has no parent to read it, so it is written out and not stored.
        if (i == n - 1)
            return WriteOutput(out);
        StoreNode(i);
    }
    return false;
}

// Copies the current result to the end of the list for its kind and notes the position. A parent
// finds the value by the node's kind and slot together, since slot 0 exists in each list that is
// not empty.
void DashEval::StoreNode(int node)
{
    int slot = -1;
    switch (resultKind) {
    case KindLong: slot = static_cast<int>(nodeLongs.size()); nodeLongs.push_back(resultLong); break;
    case KindDouble: slot = static_cast<int>(nodeDoubles.size()); nodeDoubles.push_back(resultDouble); break;
    case KindText: slot = static_cast<int>(nodeTexts.size()); nodeTexts.push_back(resultText); break;
    case KindLongArray: slot = static_cast<int>(nodeLongArrays.size()); nodeLongArrays.push_back(resultLongs); break;
    case KindDoubleArray:
        slot = static_cast<int>(nodeDoubleArrays.size());
        nodeDoubleArrays.push_back(resultDoubles);
        break;
    case KindTextArray: slot = static_cast<int>(nodeTextArrays.size()); nodeTextArrays.push_back(resultTexts); break;
    case KindError: slot = static_cast<int>(nodeErrors.size()); nodeErrors.push_back(errorCode); break;
    default: break;
    }
    nodeSlots[node] = slot;
    // An empty result (kind 0) keeps no slot; its kind alone tells the
    // conversions to read it as a blank cell: 0 in arithmetic, "" in text.
    const int tokenKind = nodeKinds[node];
    // From here on the node's kind describes its value, not its token. Parents depend on that, and
    // a second pass over the same table would find value kinds where it expects token kinds.
    if (tokenKind == 1 || tokenKind == 2 || (resultKind >= KindLong && resultKind <= KindTextArray))
        nodeKinds[node] = resultKind;
}

// ---- Result kind inference ----

bool DashEval::InferKind(int node)
{
    // Decides the result kind from the children's kinds without computing anything. Functions
    // start from their catalogue kind and use arguments mainly as evidence between integer and
    // double; operators and braces start as integer and are widened by their children. On success
    // resultKind may still be 0 or 4, which Eval settles.
    const int type = evalSpec.funcType;
    const bool function = type == EvalSpec::Fixed || type == EvalSpec::Variadic;
    const bool propagate = evalSpec.errorPolicy == EvalSpec::Propagate;
    const bool sums = function && evalSpec.name == "SUM";
    int working = function ? evalSpec.returnKind : KindLong;
    const std::vector<int32_t>& children = nodeChildren[node];
    // Taking the larger number works only while the kind constants run from narrower to wider,
    // single values before arrays. Renumbering them would change which operand wins.
    auto raise = [&working](int kind) { working = std::max(working, kind); };

    for (size_t j = 0; j < children.size(); ++j) {
        const int child = children[j];
        const int kind = nodeKinds[child];
        if (kind == KindError) {
            resultKind = working;
            // A function that propagates errors passes on the child's own error; any other node
            // reports a value error in its place.
            return Fail(propagate ? ChildError(child) : ETypes::Value);
        }
        if (kind == 8)
            return Fail(ETypes::Name);
        if (kind == 40 || kind == 42)
            return Fail(ETypes::Ref);
        // p: the parameter type of a fixed-parameter function.
        const int p = type == EvalSpec::Fixed ? evalSpec.GetParamType(static_cast<int>(j)) : 3;
        if (type == EvalSpec::Fixed && p == -1)
            return Fail(ETypes::Value);
        // The class is 1 for a number, 2 for a text and 3 for codes 3 and 4 below. Only functions
        // with fixed parameters are checked; others accept any class.
        auto need = [&](int argClass) { return type != EvalSpec::Fixed || EvalSpec::ParamOK(p, argClass); };
        // Integer and number evidence for functions (0 and 4 are "undecided"
        // and "integers so far").
        auto sawLong = [&] {
            if (working == 0)
                working = 4;
        };
        // With an open return kind, the arguments 1 and 2.5 move the working kind from 0 to 4 and
        // then to double; 1 and 2 leave it at 4. A later integer does not bring it back from
        // double, and a kind fixed by the catalogue is not touched.
        auto sawDouble = [&] {
            if (working == 0 || working == 4)
                working = KindDouble;
        };

        if (function) {
            // -100 means that no cell was looked up and the child's own kind decides. It must
            // differ from the codes the helpers return, which can be negative too.
            int code = -100;
            if (kind >= 31 && kind <= 38) {
                code = GetChildTypeSFromParseLinks(child, propagate, sums);
                if (code == 5)
                    return false;
                if (code == -2)
                    return Fail(ETypes::Live);
            } else if (kind == 39 || kind == 41) {
                code = GetChildTypeSFromDataframe(nodeCoords[child]);
                if (code == -2)
                    return Fail(ETypes::Live);
                // Code 3 from a data frame is no evidence for integer or double and leaves the
                // working kind alone, unlike code 3 from links, which counts as integers in the
                // switch.
                if (code == 3 && type == EvalSpec::Fixed) {
                    if (!need(3))
                        return Fail(ETypes::Value);
                    continue;
                }
                if (code == 3)
                    continue;
            } else if (kind == KindNone) {
                // An argument that evaluated to an empty cell (IF choosing a
                // blank cell) counts as that blank cell.
                code = 0;
            }
            if (code != -100) {
                // Codes 0 and 1 are single values, integer and double; 2 is a text, which leaves
                // the working kind as it is; 3 and 4 need class 3 and count as integer and double
                // evidence.
                switch (code) {
                case 0:
                    if (!need(1))
                        return Fail(ETypes::Value);
                    sawLong();
                    break;
                case 1:
                    if (!need(1))
                        return Fail(ETypes::Value);
                    sawDouble();
                    break;
                case 2:
                    if (!need(2))
                        return Fail(ETypes::Value);
                    break;
                case 3:
                    if (!need(3))
                        return Fail(ETypes::Value);
                    sawLong();
                    break;
                case 4:
                    if (!need(3))
                        return Fail(ETypes::Value);
                    sawDouble();
                    break;
                default: return Fail(ETypes::Value);
                }
                continue;
            }
            switch (kind) {
            case 4: {
                if (!need(1))
                    return Fail(ETypes::Value);
                // Digits past the whole numbers a cell holds are a number,
                // as they are beside an operator.
                long ignored;
                const std::string& token = nodeTokens[child];
                if (MLib::MConvertCharsToINT(&ignored, token.data(), token.size()))
                    sawLong();
                else
                    sawDouble();
                break;
            }
            case KindLong:
                if (!need(1))
                    return Fail(ETypes::Value);
                sawLong();
                break;
            case 6:
            case KindDouble:
                if (!need(1))
                    return Fail(ETypes::Value);
                sawDouble();
                break;
            case 10:
                if (type == EvalSpec::Fixed && !EvalSpec::ParamOK(p, 2)) {
                    // A quoted text may stand for a number where the parameter takes numbers but
                    // no texts: "9" passes and "abc" or "" fails. It gives no evidence for the
                    // kind.
                    const std::string bare = SLib::STR_RemoveQuotes(nodeTokens[child]);
                    if (bare.empty() || !SLib::STR_IsNum(bare) || !EvalSpec::ParamOK(p, 1))
                        return Fail(ETypes::Value);
                }
                break;
            case KindText:
                if (!need(2))
                    return Fail(ETypes::Value);
                break;
            default: return Fail(ETypes::Value);
            }
            continue;
        }

        // Operator rules.
        if (kind >= 31 && kind <= 38) {
            const int code = GetChildTypeSFromParseLinks(child, true);
            if (code == 5)
                return false;
            if (code == -2)
                return Fail(ETypes::Live);
            if (code < 0 || code > 4)
                return Fail(ETypes::Value);
            const NodeLinkList links = Links(child);
            // Several linked cells make the node an array. A single cell only widens what is
            // there: 2.5 in A1 turns A1+1 from integer to double.
            if (links && links->size() > 1) {
                raise(code == 0 ? KindLongArray : code == 1 ? KindDoubleArray : KindTextArray);
            } else if (code == 1) {
                if (working == KindLong || working == KindLongArray)
                    working = working == KindLong ? KindDouble : KindDoubleArray;
            } else if (code >= 2) {
                // A text turns single numbers into a text node but leaves an array kind standing,
                // so the node still goes to an array evaluator.
                if (working == KindLong || working == KindDouble)
                    working = KindText;
            }
        } else if (kind == 39 || kind == 41) {
            const int code = GetChildTypeSFromDataframe(nodeCoords[child]);
            if (code == -2)
                return Fail(ETypes::Live);
            if (code < 0 || code > 3)
                return Fail(ETypes::Value);
            if (kind == 41) {
                raise(code == 0 ? KindLongArray : code == 1 ? KindDoubleArray : KindTextArray);
            } else if (code == 1) {
                if (working == KindLong)
                    working = KindDouble;
            } else if (code >= 2) {
                if (working == KindLong || working == KindDouble)
                    working = KindText;
            }
        } else if (kind > KindText && kind <= KindMixedArray) {
            raise(kind);
        } else if (kind == 4) {
            long ignored;
            const std::string& token = nodeTokens[child];
            if (working == KindLong && !MLib::MConvertCharsToINT(&ignored, token.data(), token.size()))
                working = KindDouble;
        } else if (kind == 6 || kind == KindDouble) {
            // A decimal beside an integer array makes it a number array.
            if (working == KindLong || working == KindLongArray)
                working = working == KindLong ? KindDouble : KindDoubleArray;
        } else if (kind == 10 || kind == KindText) {
            // The text kind only sends the node to EvalString, which can still give a number:
            // "3"+4 is computed there as 7.
            if (working == KindLong || working == KindDouble)
                working = KindText;
        }
    }
    resultKind = working;
    return true;
}

// ---- Text arrays ----

void DashEval::EvalTextArray(int node)
{
    argTextArrays.clear();
    resultTexts.clear();
    // Set before any work, so that a later Fail or the integer comparison below can replace it.
    resultKind = KindTextArray;
    const std::vector<int32_t>& children = nodeChildren[node];
    const int tokenKind = nodeKinds[node];
    if (tokenKind == 3) {
        for (int child : children) {
            if (nodeKinds[child] == KindError) {
                Fail(ChildError(child));
                return;
            }
            std::string text;
            if (!ChildToVal(child, text)) {
                Fail(ETypes::Value);
                return;
            }
            resultTexts.push_back(std::move(text));
        }
        return;
    }
    if (tokenKind != 1)
        return;
    if (children.size() < 2) {
        Fail(ETypes::Value);
        return;
    }
    argTextArrays.resize(2);
    if (!ChildToArray(children[0], argTextArrays[0], false) || !ChildToArray(children[1], argTextArrays[1], false)) {
        Fail(ETypes::Value);
        return;
    }
    const std::string& op = nodeTokens[node];
    if (op == "&") {
        ElementwiseArrayOperation(argTextArrays, [](const std::string& a, const std::string& b) { return a + b; },
                                  resultTexts, KindTextArray);
        return;
    }
    // Of the operators, only "&" and "=" are defined for text arrays; the others end as a name
    // error.
    if (op != "=") {
        Fail(ETypes::Name);
        return;
    }
    const std::vector<std::string>& a = argTextArrays[0];
    const std::vector<std::string>& b = argTextArrays[1];
    // Arrays of equal length are compared in pairs, and a single element is compared with each
    // element of the other side: {"a","b"}="a" gives {1,0}. These results are integers, so the
    // kind changes with them.
    if (a.size() == 1 || b.size() == 1 || a.size() == b.size()) {
        resultKind = KindLongArray;
        resultLongs.clear();
        // If the first array has one element the second sets the length; otherwise the first does,
        // which also covers a second array of one element.
        const size_t count = a.size() == 1 ? b.size() : a.size();
        resultLongs.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const std::string& x = a.size() == 1 ? a[0] : a[i];
            const std::string& y = a.size() == 1 ? b[i] : (b.size() == 1 ? b[0] : b[i]);
            resultLongs.push_back(x == y ? 1 : 0);
        }
        return;
    }
    // Arrays of different lengths stay a text array, because the places without a partner hold
    // "#N/A": {"x","y","z"}={"x","q"} gives {1,0,#N/A}.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        resultTexts.push_back(a[i] == b[i] ? "1" : "0");
    resultTexts.insert(resultTexts.end(), std::max(a.size(), b.size()) - common, "#N/A");
}

bool DateOfFormula(const std::string& formula, EvalEnvironment* environment, double& serial, std::string& why)
{
    // Serial stays 0 on each failing path, with the reason in why; on success why is left as it
    // was.
    serial = 0;
    if (formula.empty() || formula[0] != '=') {
        why = "it is not a formula";
        return false;
    }
    DashEval eval(environment);
    eval.InitEval(formula.substr(1));
    std::string result;
    const bool ok = eval.Eval(result);
    // The results are copied out before PostEval, and the evaluator's fields are not read after
    // it. The value means something only for the two number kinds, which are checked before it is
    // used.
    const int32_t kind = eval.resultKind;
    const double value = kind == KindLong ? static_cast<double>(eval.resultLong) : eval.resultDouble;
    const std::string detail = eval.errorDetail;
    eval.PostEval();
    if (!ok || kind == KindError) {
        // The most telling reason available is chosen: the evaluator's detail if there is one,
        // else the error text in brackets, as in "the formula gives an error (#NAME?)", else the
        // bare sentence.
        why = "the formula gives an error" + (detail.empty() ? (result.empty() ? std::string() : " (" + result + ")")
                                                             : ": " + detail);
        return false;
    }
    // A text is refused even if it looks like a date; only a number can be a serial.
    if (kind != KindLong && kind != KindDouble) {
        why = "the formula gives " + (kind == KindText ? "the text \"" + result + "\"" : std::string("no number")) +
              ", not a date";
        return false;
    }
    if (!IO_Datetimes::DateTime::IsDateSerial(value)) {
        // With 15 digits, sign, point and exponent the number takes at most 22 characters, so it
        // is not cut off.
        char number[32];
        std::snprintf(number, sizeof number, "%.15g", value);
        why = std::string("the formula gives ") + number + ", which is no date";
        return false;
    }
    serial = value;
    return true;
}

} // namespace DASHEVAL
