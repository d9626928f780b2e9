// Logical and information functions: IF, IFERROR and CHOOSE pick among values
// already evaluated; AND, OR, XOR and NOT judge truth values ("TRUE" and
// "FALSE" texts, numbers, cells and data-sheet columns); the IS functions and
// T report what kind of value an argument holds.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"

namespace DASHEVAL {

namespace {

// 1 true, 0 false, -1 no truth value. NaN is not zero, so it is true.
int TruthOfValue(int kind, long l, double d, const std::string& s)
{
    // Texts are compared exactly, so "TRUE" gives 1 but "true" gives -1, and so does an empty
    // text. Error kinds end in the default branch, so a caller that wants to pass an error on has
    // to test for it first.
    switch (kind) {
    case KindLong: return l != 0 ? 1 : 0;
    case KindDouble: return d != 0.0 ? 1 : 0;
    case KindText: return s == "TRUE" ? 1 : (s == "FALSE" ? 0 : -1);
    default: return -1;
    }
}

// Kinds 39 and 41 lie outside this range, so callers handle them in branches of their own. Within
// it, CHOOSE, NOT and ISBLANK read a value only from kind 35.
bool IsSheetReference(int kind) { return kind >= 31 && kind <= 38; }

const char* TruthText(bool value) { return value ? "TRUE" : "FALSE"; }

} // namespace

// An error argument comes back as an ordinary outcome, not a failure: the return value is
// KindError and i holds the error code. Callers must therefore test for KindError before they read
// i as a number. A return of -1 means the argument could not be converted, which callers turn into
// their own Value error.
int DashEval::ConvertArg(int node, long& i, double& d, std::string& s)
{
    if (nodeKinds[node] == KindError) {
        i = ChildError(node);
        return KindError;
    }
    return CastConvertChild(node, i, d, s);
}

// Only the branch the condition picks is converted, so an error in the other branch does not reach
// the result. With a false condition the value comes from children[2], and an error there is
// passed on with its own code.
bool DashEval::IF(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    bool condition = false;
    if (children.size() < 3 || !ChildToBool(children[0], condition))
        return Fail(ETypes::Value);
    const int kind = ConvertArg(children[condition ? 1 : 2], resultLong, resultDouble, resultText);
    if (kind == -1)
        return Fail(ETypes::Value);
    if (kind == KindError)
        return Fail(static_cast<int>(resultLong));
    // The kind is set last, once the value is known to be usable; it tells which of resultLong,
    // resultDouble and resultText holds the answer.
    resultKind = kind;
    return true;
}

// The first argument is returned unless it is an error, and then the second is tried the same way.
// If both are errors, the code of the second is reported.
bool DashEval::IFERROR(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2)
        return Fail(ETypes::Value);
    for (int k = 0; k < 2; ++k) {
        const int kind = ConvertArg(children[k], resultLong, resultDouble, resultText);
        // An argument that cannot be converted is not treated as an error value, so the fallback
        // is not tried for it.
        if (kind == -1)
            return Fail(ETypes::Value);
        if (kind != KindError) {
            resultKind = kind;
            return true;
        }
        if (k == 1)
            return Fail(static_cast<int>(resultLong));
    }
    return true;
}

// Child 0 is the index, so the choices start at child 1 and the index can be used as a child
// position without adjustment. With two choices there are three children: index 2 picks the last
// one, while 0 and 3 fail with Value.
bool DashEval::CHOOSE(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    long index = 0;
    if (children.size() < 2 || !ChildToVal(children[0], index) || index <= 0 ||
        index >= static_cast<long>(children.size()))
        return Fail(ETypes::Value);
    const int chosen = children[static_cast<size_t>(index)];
    const int kind = nodeKinds[chosen];
    if (kind == 41)
        return Fail(ETypes::Value);
    // References are read through their linked cell here, which lets a blank cell and a cell's own
    // error be told apart before any conversion.
    if (IsSheetReference(kind)) {
        const NodeLinkList links = Links(chosen);
        if (!links)
            return Fail(ETypes::Ref);
        // Only a reference of kind 35 with exactly one link has a single value to hand back.
        if (kind != 35 || links->size() != 1)
            return Fail(ETypes::Value);
        const CellResult* cell = LinkedCell((*links)[0]);
        if (!cell)
            return Fail(ETypes::Value);
        // A blank cell is returned as empty text, not as the number 0.
        if (cell->IsBlank()) {
            resultKind = KindText;
            resultText.clear();
            return true;
        }
        int cellKind = 0;
        if (!cell->GetResult(resultLong, resultDouble, resultText, cellKind))
            return Fail(ETypes::Value);
        if (cellKind == KindError)
            return Fail(static_cast<int>(resultLong));
        resultKind = cellKind;
        return true;
    }
    const int converted = ConvertArg(chosen, resultLong, resultDouble, resultText);
    if (converted == -1)
        return Fail(ETypes::Value);
    if (converted == KindError)
        return Fail(static_cast<int>(resultLong));
    resultKind = converted;
    return true;
}

// ---- Truth values ----

bool DashEval::CountTruths(int node, uint64_t& trues, uint64_t& falses, bool stopOnDecider, bool decider,
                           bool& decided)
{
    // Adds the truth values of all arguments to the two counters, which the caller must have set
    // to zero. With stopOnDecider set, counting ends at the first value equal to decider, so the
    // counters are then partial and only decided should be relied on. A false return means an
    // error has already been set.
    decided = false;
    // A truth of -1 changes neither counter and cannot decide, so texts such as "abc" are passed
    // over.
    auto tally = [&](int truth) {
        if (truth == 1)
            ++trues;
        else if (truth == 0)
            ++falses;
        if (stopOnDecider && truth == (decider ? 1 : 0))
            decided = true;
    };
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (kind == 41) {
            EvalFrad* frad = GetDF(nodeCoords[child].sheet);
            const bool threaded = frad && Threaded(*frad);
            VisitFrameColumns(child, [&](EvalFrad& bound, int64_t stored) {
                // The counts are kept per column first, so the check below sees what this column
                // alone added. A column is counted to its end even when its first row would
                // decide.
                uint64_t t = 0, f = 0;
                // The column's base type is turned into a C++ element type here, so that the
                // counting kernel is instantiated for the stored type.
                FRADEVAL::WithElementType<true>(bound.frame.BaseType(stored), [&](auto element) {
                    using E = decltype(element);
                    if (threaded)
                        FRADEVAL::COUNTBOOL_T<E>(&bound.frame, stored, t, f, environment->Threads(), bound.RowCount(),
                                                 bound.Rows());
                    else
                        FRADEVAL::COUNTBOOL<E>(&bound.frame, stored, t, f, bound.RowCount(), bound.Rows());
                });
                trues += t;
                falses += f;
                if (stopOnDecider && (decider ? t : f) > 0)
                    decided = true;
                // False ends the visit once a column has decided, so later columns need not be
                // counted.
                return !decided;
            });
        } else if (IsSheetReference(kind)) {
            const NodeLinkList links = Links(child);
            if (!links)
                return Fail(ETypes::Ref);
            for (int link : *links) {
                const CellResult* cell = LinkedCell(link);
                // Blank cells are neither true nor false here, whereas NOT takes a blank cell as
                // false.
                if (!cell || cell->IsBlank())
                    continue;
                int code = 0;
                // An error cell fails the whole function with its own code, but only if it is
                // reached. For OR, a true cell before the error gives TRUE, while the same cells
                // in the other order give the error.
                if (cell->GetError(code))
                    return Fail(code);
                if (cell->kind != KindLong && cell->kind != KindDouble && cell->kind != KindText)
                    continue;
                int cellKind = 0;
                if (cell->GetResult(tmpLong, tmpDouble, tmpText, cellKind))
                    tally(TruthOfValue(cellKind, tmpLong, tmpDouble, tmpText));
                if (decided)
                    break;
            }
        } else {
            // Unlike a cell without a truth value, which is skipped, a direct argument that cannot
            // be converted fails the call.
            const int converted = CastConvertChild(child, tmpLong, tmpDouble, tmpText);
            if (converted == -1)
                return Fail(ETypes::Value);
            tally(TruthOfValue(converted, tmpLong, tmpDouble, tmpText));
        }
        if (decided)
            return true;
    }
    return true;
}

// AND and OR share this body. The decider is the value that settles the answer by itself: false
// for AND, true for OR. For AND over cells holding 1, "abc" and 0, the 1 adds to trues, "abc" adds
// nothing and the 0 decides, giving FALSE.
bool DashEval::DecideLogical(int node, std::string& out, bool decider)
{
    if (nodeChildren[node].empty())
        return Fail(ETypes::Value);
    uint64_t trues = 0, falses = 0;
    bool decided = false;
    if (!CountTruths(node, trues, falses, true, decider, decided))
        return false;
    if (decided) {
        out = TruthText(decider);
        return true;
    }
    // No decider was found, so at least one opposite value must have been counted. Otherwise the
    // arguments held no truth values at all, and the result is Value instead of a default answer.
    if ((decider ? falses : trues) == 0)
        return Fail(ETypes::Value);
    out = TruthText(!decider);
    return true;
}

bool DashEval::AND(int node, std::string& out) { return DecideLogical(node, out, false); }

bool DashEval::OR(int node, std::string& out) { return DecideLogical(node, out, true); }

// Each true value flips the answer, so there is no early stop and the decider passed below has no
// effect. Three trues and one false give 3 % 2 = 1, hence TRUE.
bool DashEval::XOR(int node, std::string& out)
{
    if (nodeChildren[node].empty())
        return Fail(ETypes::Value);
    uint64_t trues = 0, falses = 0;
    bool decided = false;
    if (!CountTruths(node, trues, falses, false, false, decided))
        return false;
    if (trues == 0 && falses == 0)
        return Fail(ETypes::Value);
    out = TruthText(trues % 2 == 1);
    return true;
}

bool DashEval::NOT(int node, std::string& out)
{
    out.clear();
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty())
        return Fail(ETypes::Value);
    const int child = children[0];
    const int kind = nodeKinds[child];
    if (kind == 41)
        return Fail(ETypes::Value);
    int truth = -1;
    if (IsSheetReference(kind)) {
        const NodeLinkList links = Links(child);
        if (!links)
            return Fail(ETypes::Ref);
        // One reference of kind 35 is accepted, and only its first link is read.
        if (kind != 35 || links->empty())
            return Fail(ETypes::Value);
        const CellResult* cell = LinkedCell((*links)[0]);
        int code = 0;
        int cellKind = 0;
        // The error test comes first so that the cell's own code is reported and not the general
        // Value error below.
        if (cell && cell->GetError(code))
            return Fail(code);
        if (cell && cell->IsBlank())
            truth = 0;
        else if (cell && cell->GetResult(tmpLong, tmpDouble, tmpText, cellKind))
            truth = TruthOfValue(cellKind, tmpLong, tmpDouble, tmpText);
    } else {
        const int converted = CastConvertChild(child, tmpLong, tmpDouble, tmpText);
        if (converted == -1)
            return Fail(ETypes::Value);
        truth = TruthOfValue(converted, tmpLong, tmpDouble, tmpText);
    }
    // This also catches a link without a cell, because truth then still has its starting value of
    // -1.
    if (truth == -1)
        return Fail(ETypes::Value);
    out = TruthText(truth == 0);
    return true;
}

// The argument's text is converted straight into out, which is cleared again unless it is a real
// text. Numbers, the truth texts "TRUE" and "FALSE", failed conversions and a call without
// arguments all give empty text, so this function does not fail.
bool DashEval::TFUNC(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    const int kind = children.empty() ? -1 : CastConvertChild(children[0], tmpLong, tmpDouble, out);
    if (kind != KindText || out == "TRUE" || out == "FALSE")
        out.clear();
    return true;
}

// ---- Information functions ----

namespace {

enum class InfoTest { Error, Number, Text, NonText };

// NonText is the exact opposite of Text, so an error or a number counts as non-text. "TRUE" and
// "FALSE" stand for truth values and are therefore non-text as well.
bool InfoHolds(InfoTest test, int kind, const std::string& text)
{
    const bool plainText = kind == KindText && text != "TRUE" && text != "FALSE";
    switch (test) {
    case InfoTest::Error: return kind == KindError;
    case InfoTest::Number: return kind == KindLong || kind == KindDouble;
    case InfoTest::Text: return plainText;
    case InfoTest::NonText: return !plainText;
    }
    return false;
}

} // namespace

// ISERROR looks at its first argument only; the others need exactly one.
#define TARVO_INFO_BODY(NAME, TEST, ANY_COUNT)                                                                         \
    bool DashEval::NAME(int node)                                                                                      \
    {                                                                                                                  \
        const std::vector<int32_t>& children = nodeChildren[node];                                                     \
        if (children.empty() || (!(ANY_COUNT) && children.size() != 1))                                                \
            return Fail(ETypes::Value);                                                                                \
        const int kind = ConvertArg(children[0], resultLong, resultDouble, resultText);                                \
        if (kind == -1)                                                                                                \
            return Fail(ETypes::Value);                                                                                \
        const bool holds = InfoHolds(TEST, kind, resultText);                                                          \
        resultKind = KindText;                                                                                         \
        resultText = TruthText(holds);                                                                                 \
        return true;                                                                                                   \
    }
// ConvertArg reports an error argument as a kind, so these functions answer TRUE or FALSE for it
// and do not pass the error on: ISNUMBER of an error is FALSE. The test has to run before
// resultText is overwritten with the answer, since it reads the converted argument from there.
TARVO_INFO_BODY(ISERROR, InfoTest::Error, true)
TARVO_INFO_BODY(ISNUMBER, InfoTest::Number, false)
TARVO_INFO_BODY(ISTEXT, InfoTest::Text, false)
TARVO_INFO_BODY(ISNONTEXT, InfoTest::NonText, false)
#undef TARVO_INFO_BODY

bool DashEval::ISBLANK(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() != 1)
        return Fail(ETypes::Value);
    const int child = children[0];
    const int kind = nodeKinds[child];
    // What remains is kind 35, the data cell of kind 39, and other values, which are reported as
    // not blank.
    if ((kind >= 31 && kind <= 34) || (kind >= 36 && kind <= 38) || (kind >= 40 && kind <= 42))
        return Fail(ETypes::Value);
    bool blank = false;
    if (kind == 35) {
        const NodeLinkList links = Links(child);
        if (!links)
            return Fail(ETypes::Ref);
        const CellResult* cell = links->size() == 1 ? LinkedCell((*links)[0]) : nullptr;
        // A link without a cell is blank too, just like a cell that says so itself.
        blank = !cell || cell->IsBlank();
    } else if (kind == 39) {
        EvalFrad* frad = nullptr;
        int64_t column = 0, row = 0;
        // The tile pointer is only tested, not read: a null one means there is no stored cell to
        // judge, which gives Value and not TRUE.
        if (!DataCell(child, frad, column, row) || !frad->frame.GetCTilePtr(row, column))
            return Fail(ETypes::Value);
        uint16_t length = 1;
        // Only text columns can hold a blank, namely a text of length 0. Cells of other column
        // types leave blank at false.
        if (frad->frame.BaseType(column) == BaseText) {
            frad->frame.GetCMintPtr(row, column, length);
            blank = length == 0;
        }
    }
    resultKind = KindText;
    resultText = TruthText(blank);
    return true;
}

// Only a data cell of kind 39 can be null; any other single argument, sheet references included,
// gives FALSE.
bool DashEval::ISNULL(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() != 1)
        return Fail(ETypes::Value);
    const int child = children[0];
    bool null = false;
    if (nodeKinds[child] == 39) {
        EvalFrad* frad = nullptr;
        int64_t column = 0, row = 0;
        const char* cell = nullptr;
        if (!DataCell(child, frad, column, row) || !(cell = frad->frame.GetCTilePtr(row, column)))
            return Fail(ETypes::Value);
        // Nulls are stored in the column as reserved values, so the cell is loaded in its column's
        // own width and compared with the marker of that type.
        switch (frad->frame.BaseType(column)) {
        case BaseInt: null = MiniFradCell::Load<int32_t>(cell) == _null_value_int; break;
        case BaseBigInt: null = MiniFradCell::Load<int64_t>(cell) == _null_value_bigint; break;
        // Floating-point cells are compared by their bits, because a floating-point == is false
        // for any NaN and treats 0.0 and -0.0 as equal.
        case BaseFloat: null = MiniFradCell::Load<uint32_t>(cell) == _null_value_float_bits; break;
        case BaseBigFloat: null = MiniFradCell::Load<uint64_t>(cell) == _null_value_bigfloat_bits; break;
        case BaseText: {
            uint16_t length = 0;
            const char* text = frad->frame.GetCMintPtr(row, column, length);
            // A null text is one zero byte, so it has length 1. An empty text has length 0, which
            // ISBLANK reports and this function does not.
            null = text && length == 1 && text[0] == 0;
            break;
        }
        default: break;
        }
    }
    resultKind = KindText;
    resultText = TruthText(null);
    return true;
}

void AddLogicalBodies(BodyList& list)
{
    // Bodies in the control list take only the node and set resultKind with the matching result
    // member themselves. Those added through Text below write their answer to the string they are
    // given.
    list.control.insert(list.control.end(), {
                                                {"IFERROR", &DashEval::IFERROR},
                                                {"CHOOSE", &DashEval::CHOOSE},
                                                {"ISBLANK", &DashEval::ISBLANK},
                                                {"ISNULL", &DashEval::ISNULL},
                                                {"ISERROR", &DashEval::ISERROR},
                                                {"ISNUMBER", &DashEval::ISNUMBER},
                                                {"ISTEXT", &DashEval::ISTEXT},
                                                {"ISNONTEXT", &DashEval::ISNONTEXT},
                                            });
    list.Text("AND", &DashEval::AND);
    list.Text("OR", &DashEval::OR);
    list.Text("XOR", &DashEval::XOR);
    list.Text("NOT", &DashEval::NOT);
    list.Text("T", &DashEval::TFUNC);
}

} // namespace DASHEVAL
