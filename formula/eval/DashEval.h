// DASHEVAL::DashEval evaluates one parsed formula at a time: its node table,
// the data sheets it binds, the typed per-node results, the argument
// conversions, the dispatch to the function bodies and a cache of whole-column
// aggregates. An evaluator is used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/basics/StringLib.h"
#include "core/system/ch_Tools.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/MiniFrad.h"
#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEvalSeams.h"
#include "formula/parse/ETypes.h"
#include "formula/kernels/EvalSpec.h"
#include "formula/parse/ParseD.h"
#include "formula/parse/ParsePool.h"

namespace Blocks {
class DataSConfig;
}
namespace Sentiment {
class Lexicon;
}

namespace DASHEVAL {

using RangeList = std::vector<Blocks::Coordinate, ParsePoolAllocator<Blocks::Coordinate>>;

// Compiled regular expressions of one evaluator, by syntax and text.
class RegexCache;

// A criterion such as ">=10": its operator and operand. Decimal operands are
// numeric too, so ">1.5" compares numbers.
struct EvalCriteria {
    std::string op;
    std::string operand;
    int64_t intValue = 0;
    double doubleValue = 0.0;
    bool isNumeric = false;

    explicit EvalCriteria(const std::string& criterion) { Set(criterion); }
    void Set(const std::string& criterion);
};

// Result kinds of a node and of a formula.
enum EvalKind : int {
    KindNone = 0,
    KindLong = 20,
    KindDouble = 21,
    KindText = 22,
    KindLongArray = 23,
    KindDoubleArray = 24,
    KindTextArray = 25,
    KindMixedArray = 26,
    KindError = 50,
};

class DashEval {
public:
    // A data sheet bound to the formula: the dataframe in stored order, how
    // the sheet shows it (column order, sorted and filtered rows) and whether
    // it is fed live. Movable, not copyable.
    class EvalFrad {
    public:
        MiniFrad frame;
        int64_t columnCount = 0;
        int64_t visibleRows = 0;
        std::vector<int32_t> columnTypes; // per visible column
        std::vector<int32_t> columnMap;   // stored column of each visible column
        AppCore::CharBuffer rowMap;       // uint32 stored row of each visible row
        bool liveSource = false;

        EvalFrad() = default;
        // The stored dataframe of a data sheet in folder, as the sheet shows it.
        EvalFrad(Blocks::DataSConfig* config, const std::string& folder);
        // A dataframe held in memory, in stored order.
        EvalFrad(MiniFrad frame, bool live);
        EvalFrad(EvalFrad&&) noexcept = default;
        EvalFrad& operator=(EvalFrad&&) noexcept = default;

        int64_t MapCol(int64_t column) const;
        int64_t MapRow(int64_t row) const;
        // Row list for the column kernels: (count, rows), (0, null) for all rows.
        int64_t RowCount() const { return static_cast<int64_t>(rowMap.size / 4); }
        const uint32_t* Rows() const { return RowCount() > 0 ? reinterpret_cast<const uint32_t*>(rowMap.data) : nullptr; }
    };

    // One cached column result: kind 20, 21, 22, 50, or -1 for a raw record
    // of appended 8-byte values.
    class CalcResult {
    public:
        AppCore::CharBuffer value;
        int kind = -1;

        CalcResult() = default;
        explicit CalcResult(int code);
        explicit CalcResult(long number);
        explicit CalcResult(double number);
        explicit CalcResult(const std::string& text);
        CalcResult(const CalcResult& other);
        CalcResult& operator=(const CalcResult& other);
        CalcResult(CalcResult&&) noexcept = default;
        CalcResult& operator=(CalcResult&&) noexcept = default;

        bool GetResult(long& out) const;
        bool GetResult(double& out) const;
        bool GetResult(std::string& out) const;
        void SetError(int code);
        void SetResult(long number);
        void SetResult(double number);
        void AddResult(long number);
        void AddResult(double number);

    private:
        void Assign(int newKind, const void* bytes, uint64_t length);
    };

    struct CalcKey {
        std::string dataframe;
        int64_t column = 0;
        bool operator==(const CalcKey&) const = default;
    };
    struct CalcKeyHash {
        size_t operator()(const CalcKey& key) const;
    };
    using CalcGroup = std::unordered_map<CalcKey, CalcResult, CalcKeyHash>;

    // ---- Node table (a copy of the parse) ----
    std::unordered_map<std::string, EvalFrad> boundFrames;
    bool liveFlag = false;
    std::string errorDetail;
    TokenList nodeTokens;
    std::vector<int32_t> nodeKinds;
    std::vector<std::vector<int32_t>> nodeChildren;
    std::vector<int32_t> nodeParents;
    // The tree nodeChildren and nodeParents were last copied from by
    // LendParse, held so that its address is not reused; null after any
    // other set-up.
    std::shared_ptr<const ParseTree> lentTree;
    std::vector<int32_t> nodeAux;
    RangeList nodeCoords;
    std::function<bool(const std::string&, const std::string&, long&, double&, std::string&, int&)> WidgetFunc =
        [](const std::string&, const std::string&, long&, double&, std::string&, int&) { return false; };

    // ---- Results: of the node being evaluated, then of the formula ----
    int32_t resultKind = 0;
    std::vector<long> nodeLongs;
    std::vector<double> nodeDoubles;
    std::vector<std::string> nodeTexts;
    std::vector<std::vector<long>> nodeLongArrays;
    std::vector<std::vector<double>> nodeDoubleArrays;
    std::vector<std::vector<std::string>> nodeTextArrays;
    std::vector<std::vector<std::string>> nodeMixedTexts;
    std::vector<std::vector<int32_t>> nodeMixedKinds;
    std::vector<int32_t> nodeErrors;
    std::vector<int32_t> nodeSlots;
    std::vector<long> argLongs;
    std::vector<double> argDoubles;
    std::vector<std::string> argTexts;
    std::vector<std::vector<long>> argLongArrays;
    std::vector<std::vector<double>> argDoubleArrays;
    std::vector<std::vector<std::string>> argTextArrays;
    std::vector<std::vector<std::string>> argMixedTexts;
    std::vector<std::vector<int32_t>> argMixedKinds;
    long resultLong = 0;
    double resultDouble = 0.0;
    std::string resultText;
    std::vector<long> resultLongs;
    std::vector<double> resultDoubles;
    std::vector<std::string> resultTexts;
    std::vector<std::string> resultMixedTexts;
    std::vector<int32_t> resultMixedKinds;
    int32_t errorCode = 0;
    long tmpLong = 0;
    double tmpDouble = 0.0;
    std::string tmpText;
    std::vector<long> tmpLongs;
    std::vector<double> tmpDoubles;
    std::vector<std::string> tmpTexts;
    std::vector<std::string> tmpMixedTexts;
    std::vector<int32_t> tmpMixedKinds;
    int32_t tmpError = 0;
    std::unordered_map<std::string, CalcGroup> calcMap;
    EvalSpec evalSpec;
    IO_Datetimes::DatetimeParser dateParser;
    EvalGraphLink* evalLoop = nullptr; // not owned
    int32_t dagNode = -1;
    int64_t currentRow = -1;
    int64_t currentCol = -1;
    std::string currentSheet;

    // A free-standing evaluator; environment null means the installed one.
    explicit DashEval(EvalEnvironment* environment = nullptr);
    // An evaluator that reads worksheet cells from a recalculation graph.
    explicit DashEval(EvalGraphLink& loop, EvalEnvironment* environment = nullptr);
    DashEval(const DashEval&) = delete;
    DashEval& operator=(const DashEval&) = delete;

    // ---- Set-up ----
    void InitEval(const ParseD& parse, bool reset, int dagNodeIndex, const std::unordered_set<std::string>& excluded);
    void InitEval(const std::string& formula);
    // InitEval of the parse made of tokens, ranges and tree, with reset false
    // and nothing excluded, without copying the texts: tokens and ranges are
    // lent to the evaluator until ReturnParse hands them back and must not be
    // used in between. The tree is copied into lists the evaluator keeps from
    // formula to formula, so a formula of a known size costs no allocation;
    // its children and parents (which evaluation only reads) are not copied
    // again while formulas of one shared tree follow each other. A null tree
    // stands for none.
    void LendParse(TokenList& tokens, RangeList& ranges, const std::shared_ptr<const ParseTree>& tree,
                   int dagNodeIndex);
    void ReturnParse(TokenList& tokens, RangeList& ranges);
    // Evaluates the prepared formula into out; false for an error (or no value).
    bool Eval(std::string& out);
    void PostEval() { boundFrames.clear(); }
    void Clear();
    void ClearInputs();
    void ClearOutputs();
    bool LiveMode() const;
    void SetCurrentCoord(const std::string& sheet, int64_t column, int64_t row);
    EvalFrad* GetDF(const std::string& name);
    EvalEnvironment& Environment() const { return *environment; }

    // ---- Result cache ----
    CalcResult* GetCalcResult(const std::string& function, const std::string& dataframe, long column);
    bool GetCalcResult(const std::string& function, const std::string& dataframe, long column, long& out) const;
    bool GetCalcResult(const std::string& function, const std::string& dataframe, long column, double& out) const;
    bool GetCalcResult(const std::string& function, const std::string& dataframe, long column,
                       std::string& out) const;
    void AddCalcResult(const std::string& function, const std::string& dataframe, long column, long value);
    void AddCalcResult(const std::string& function, const std::string& dataframe, long column, double value);
    void AddCalcResult(const std::string& function, const std::string& dataframe, long column,
                       const std::string& value);
    void ResetCalcMap() { calcMap.clear(); }
    void RemoveFromCalcMap(const std::string& dataframe);

    // ---- Argument conversion ----
    bool ChildToVal(int node, std::string& out);
    bool ChildToVal(int node, double& out);
    bool ChildToVal(int node, long& out);
    bool ChildIsNum(int node);
    bool ChildToBool(int node, bool& out);
    int CastConvertChild(int node, long& i, double& d, std::string& s);
    int CastConvertNumChild(int node, long& i, double& d);
    static int CastConvertString(const std::string& text, long& i, double& d, std::string& s);
    static int ConvertStringToNum(std::string text, long& i, double& d);
    bool ChildToArray(int node, std::vector<long>& out);
    bool ChildToArray(int node, std::vector<double>& out);
    bool ChildToArray(int node, std::vector<std::string>& out, bool withErrors);
    // withTotals: the walk also keeps the range's sums and first error for
    // SUM (see RangeTotals).
    int GetChildTypeSFromParseLinks(int node, bool stopOnError, bool withTotals = false);
    int GetChildTypeSFromDataframe(const Blocks::Coordinate& ref);
    static long ToInt(double value, bool roundUp);
    // True when whole is ToInt's number for number; else fails with #NUM!.
    bool WholeNumber(double number, long whole);

    // ---- Evaluation ----
    template <typename T> bool EvalNumeric(int node, std::vector<T>& args, T& out);
    bool EvalString(int node);
    template <typename T> bool EvalArray(int node, std::vector<std::vector<T>>& operands, std::vector<T>& result);
    // Pairs left and right element by element (one element broadcasts);
    // lengths that differ otherwise give a text array padded with "#N/A".
    template <typename T, typename R, typename Op>
    void ElementwiseArrayOperation(const std::vector<std::vector<T>>& operands, Op operation, std::vector<R>& output,
                                   int kind);
    // The numeric values of the arguments (numbers, cells, ranges, data-sheet
    // cells and columns) in one contiguous buffer of doubles.
    template <typename T>
    AppCore::CharBuffer ChildrenToBuffer(const std::vector<int32_t>& nodes, bool skipNulls, bool& ok);

    // ---- Function bodies ----
    template <typename T> bool SUM(int node, T& out);
    bool SQRT(int node, double& out);
    bool CONCAT(int node, std::string& out);
    bool CHAR(int node, std::string& out);
    bool COLUMN(int node, long& out);
    bool ROW(int node, long& out);
    bool IF(int node);

    // ---- Number functions ----
    bool ACOS(int node, double& out);
    bool ACOSH(int node, double& out);
    bool ASIN(int node, double& out);
    bool ASINH(int node, double& out);
    bool ATAN(int node, double& out);
    bool ATANH(int node, double& out);
    bool COS(int node, double& out);
    bool COSH(int node, double& out);
    bool COT(int node, double& out);
    bool CSC(int node, double& out);
    bool DEGREES(int node, double& out);
    bool EXP(int node, double& out);
    bool LN(int node, double& out);
    bool RADIANS(int node, double& out);
    bool SIN(int node, double& out);
    bool SINH(int node, double& out);
    bool TAN(int node, double& out);
    bool TANH(int node, double& out);
    bool POWER(int node, double& out);
    bool MOD(int node, double& out);
    bool CEILING(int node, double& out);
    bool FLOOR(int node, double& out);
    bool ROUND(int node, double& out);
    // ROUNDUP (up true) and ROUNDDOWN.
    bool ROUND(int node, double& out, bool up);
    bool ROUNDUP(int node, double& out) { return ROUND(node, out, true); }
    bool ROUNDDOWN(int node, double& out) { return ROUND(node, out, false); }
    bool TRUNC(int node, double& out);
    // LOG and LOG10.
    bool LOG(int node, double& out);
    bool INT(int node, long& out);
    bool SIGN(int node, long& out);
    bool QUOTIENT(int node, long& out);
    bool EVEN(int node, long& out);
    bool ODD(int node, long& out);
    bool FACT(int node, long& out);
    bool GCD(int node, long& out);
    bool LCM(int node, long& out);
    bool ISEVEN(int node, std::string& out);
    bool ISODD(int node, std::string& out);
    // Rounds the decimal value of x (its 15 significant digits, as a
    // worksheet shows it) at digits decimals: mode 0 halves away from zero,
    // 1 away from zero, -1 toward zero. Rounded away from zero past the
    // largest double, it is infinite.
    static double RoundDecimal(double x, long digits, int mode);
    // True when rounding the finite number gave a finite result; else fails
    // with #NUM! (an infinite number rounds to itself).
    bool RoundedNumber(double number, double rounded);

    // ---- Date and time functions ----
    bool NOW(double& out);
    bool TODAY(double& out);
    bool DATE(int node, double& out);
    bool DATEVALUE(int node, double& out);
    bool EDATE(int node, double& out);
    bool YEAR(int node, long& out);
    bool MONTH(int node, long& out);
    bool DAY(int node, long& out);
    bool HOUR(int node, long& out);
    bool MINUTE(int node, long& out);
    bool SECOND(int node, long& out);
    bool WEEKDAY(int node, long& out);
    bool QUARTER(int node, long& out);
    bool PYTHONTIME(int node, long& out);
    bool EXCELTIME(int node, double& out);

    // ---- Text functions ----
    bool CODE(int node, long& out);
    bool LEN(int node, long& out);
    bool LOWER(int node, std::string& out);
    bool UPPER(int node, std::string& out);
    bool PROPER(int node, std::string& out);
    bool CLEAN(int node, std::string& out);
    bool TRIM(int node, std::string& out);
    bool EXACT(int node, std::string& out);
    bool ISEMAIL(int node, std::string& out);
    bool LEFT(int node, std::string& out);
    bool RIGHT(int node, std::string& out);
    bool MID(int node, std::string& out);
    bool REPLACE(int node, std::string& out);
    bool SUBSTITUTE(int node, std::string& out);
    bool REPT(int node, std::string& out);
    bool FIND(int node, long& out);
    bool SEARCH(int node, long& out);
    bool FIXED(int node, std::string& out);
    bool DOLLAR(int node, std::string& out);
    bool TEXTJOIN(int node, std::string& out);
    bool VALUE(int node, double& out);

    // ---- Regular-expression functions ----
    bool RE_MATCH(int node, std::string& out);
    bool REP_MATCH(int node, std::string& out);
    bool RE_EXTRACT(int node, std::string& out);
    bool REP_EXTRACT(int node, std::string& out);
    bool RE_EXTRACT_NTH(int node, std::string& out);
    bool RE_EXTRACT_TOKEN_NTH(int node, std::string& out);
    bool RE_EXTRACT_ALL(int node, std::string& out);
    bool RE_JOIN_TOKENS(int node, std::string& out);
    bool RE_JOIN_SPLITTERS(int node, std::string& out);
    bool RE_REPLACE(int node, std::string& out);
    bool RE_REPLACE_ALL(int node, std::string& out);
    bool REP_REPLACE(int node, std::string& out);
    bool REP_REPLACE_ALL(int node, std::string& out);
    bool RE_REPLACE_NTH(int node, std::string& out);
    bool REP_REPLACE_NTH(int node, std::string& out);
    bool RE_REPLACE_TOKEN_NTH(int node, std::string& out);
    // ---- Fuzzy-matching functions ----
    bool FUZZY_MATCH(int node, double& out);
    bool FUZZY_QMATCH(int node, double& out);
    bool FUZZY_CONTAINS(int node, double& out);
    bool FUZZY_REPLACE(int node, std::string& out);
    // The first match of an expression allowing one inserted, deleted or
    // substituted character.
    bool RE_FUZZY_MATCH(int node, std::string& out);
    bool RE_FUZZY_EXTRACT(int node, std::string& out);
    bool RE_FUZZY_REPLACE(int node, std::string& out);
    // The current value of a dashboard widget through WidgetFunc.
    bool WIDGET(int node);
    // The compound sentiment score of a text, from -1 to 1.
    bool SENTIMENT(int node, double& out);

    // ---- Logical and information functions ----
    bool IFERROR(int node);
    bool CHOOSE(int node);
    bool ISBLANK(int node);
    bool ISNULL(int node);
    bool ISERROR(int node);
    bool ISNUMBER(int node);
    bool ISTEXT(int node);
    bool ISNONTEXT(int node);
    bool AND(int node, std::string& out);
    bool OR(int node, std::string& out);
    bool XOR(int node, std::string& out);
    bool NOT(int node, std::string& out);
    // T: a text passes, everything else becomes the empty text.
    bool TFUNC(int node, std::string& out);

    // ---- Aggregates and order statistics ----
    template <typename T> bool PRODUCT(int node, T& out);
    template <typename T> bool MODE(int node, T& out);
    // COUNT (countAll false) and COUNTA.
    bool COUNT(int node, long& out, bool countAll);
    bool COUNT(int node, long& out) { return COUNT(node, out, false); }
    bool COUNTA(int node, long& out) { return COUNT(node, out, true); }
    bool COUNTBLANK(int node, long& out);
    // AVERAGE (countAll false) and AVERAGEA.
    bool AVERAGE(int node, double& out, bool countAll);
    bool AVERAGE(int node, double& out) { return AVERAGE(node, out, false); }
    bool AVERAGEA(int node, double& out) { return AVERAGE(node, out, true); }
    bool MEDIAN(int node, double& out);
    bool RANK(int node, long& out);
    // Mode 'a' gives the mean position of ties, any other the first.
    template <typename T> bool RANK(int node, T& out, char mode);
    bool RANK_EQ(int node, long& out) { return RANK<long>(node, out, 'e'); }
    bool RANK_AVG(int node, double& out) { return RANK<double>(node, out, 'a'); }
    bool PERCENTILE(int node, double& out, bool inclusive);
    bool PERCENTILE_INC(int node, double& out) { return PERCENTILE(node, out, true); }
    bool PERCENTILE_EXC(int node, double& out) { return PERCENTILE(node, out, false); }

    // ---- Criteria and conditional aggregates ----
    // A selection of the positions of the aggregate range: one byte each.
    struct Selection {
        std::unique_ptr<bool[]> mask;
        int64_t length = 0;
        EvalFrad* frad = nullptr; // the aggregate column's binding, else a worksheet range
        int64_t column = -1;      // its visible column
        int aggregate = -1;       // the aggregate range's argument node
        void Reset(int64_t n, bool value);
    };
    // One criterion (EvalIF: range, criterion [, aggregate range]) or range
    // and criterion pairs after an aggregate range (EvalIFS).
    bool EvalIF(int node, Selection& selection);
    bool EvalIFS(int node, Selection& selection);
    bool COUNTIF(int node, long& out);
    bool COUNTIFS(int node, long& out);
    template <typename T> bool SUMIF(int node, T& out, bool multi);
    template <typename T> bool MINIF(int node, T& out, bool multi, bool isMax);
    bool AVERAGEIF(int node, double& out, bool multi);
    template <typename T> bool SUMIF(int node, T& out) { return SUMIF(node, out, false); }
    template <typename T> bool SUMIFS(int node, T& out) { return SUMIF(node, out, true); }
    template <typename T> bool MINIFS(int node, T& out) { return MINIF(node, out, true, false); }
    template <typename T> bool MAXIFS(int node, T& out) { return MINIF(node, out, true, true); }
    bool AVERAGEIF(int node, double& out) { return AVERAGEIF(node, out, false); }
    bool AVERAGEIFS(int node, double& out) { return AVERAGEIF(node, out, true); }

    // ---- Lookup and reference functions ----
    bool INDEX(int node);
    bool MATCH(int node);
    bool LOOKUP(int node);
    bool VLOOKUP(int node);
    // Positions in a list of texts, -1 for none; texts compare case-blind.
    int match_exact(std::string lookup, const std::vector<std::string>& list);
    int match_largest_lt(std::string lookup, const std::vector<std::string>& list);
    int match_smallest_gt(std::string lookup, const std::vector<std::string>& list);
    int match_exact(double lookup, const std::vector<std::string>& list);
    int match_largest_lt(double lookup, const std::vector<std::string>& list);
    int match_smallest_gt(double lookup, const std::vector<std::string>& list);
    // The texts and the number of the function being evaluated; the
    // patterns it compiled, kept for the next row.
    std::vector<std::string> funcArgTexts;
    std::vector<long> funcArgNumbers;
    std::shared_ptr<RegexCache> regexCache;
    // The sentiment lexicon, read on the first SENTIMENT call.
    std::shared_ptr<const Sentiment::Lexicon> sentiment;

    // Sets resultKind 50 with the code; returns false for the bodies to pass on.
    bool Fail(int code)
    {
        resultKind = KindError;
        errorCode = code;
        return false;
    }

private:
    EvalEnvironment* environment;

    // What the kind inference of SUM learnt of one worksheet range argument
    // while it read the cells: the sums the two result kinds would give and
    // the code of the first error cell (-1 none). SUM takes them instead of
    // reading a million cells a second time. Valid for one Eval only.
    struct RangeTotals {
        int node = -1;
        int errorCode = -1;
        long longSum = 0;
        double doubleSum = 0.0;
    };
    std::vector<RangeTotals> rangeTotals;
    const RangeTotals* FindRangeTotals(int node) const;

    // The rest of a set-up once the node table is loaded: binds the data
    // sheets it reads (but the excluded ones) and learns the current cell.
    void FinishInit(int dagNodeIndex, const std::unordered_set<std::string>* excluded);

    // The cells a worksheet reference argument reaches; null without a graph
    // binding (or for a node that is no reference).
    NodeLinkList Links(int node) const;
    const CellResult* LinkedCell(int graphNode) const { return evalLoop ? evalLoop->Cell(graphNode) : nullptr; }
    // The single cell of a kind-35 reference with exactly one link.
    const CellResult* SingleCell(int node) const;
    // A data-sheet cell reference: its binding and stored column and row.
    bool DataCell(int node, EvalFrad*& frad, int64_t& column, int64_t& row);
    void BindDataSheet(const std::string& name);
    template <typename T> bool NumericArray(int node, std::vector<T>& out);
    // A fixed-parameter function's argument count lies within its parameters.
    bool ArityOK(int node) const;
    // Visits the non-blank cells of a worksheet reference argument in order
    // (withBlanks: blank cells too, as kind 0); no graph binding fails with
    // "#REF!", an error cell with its own code.
    template <typename Visit> bool VisitRangeCells(int child, Visit visit, bool withBlanks = false);
    // Visits the stored columns of a whole-column data-sheet argument in the
    // sheet's order as visit(binding, stored column), which returns false to
    // stop; false when it stopped. An unbound sheet has nothing to visit.
    template <typename Visit> bool VisitFrameColumns(int child, Visit visit);
    // The error code of an error child: its literal text, else its stored code.
    int ChildError(int node) const;

    // Driver steps.
    bool EvalSingleToken(std::string& out);
    // Loads evalSpec with the catalogue entry of token, as evalSpec.Set does.
    bool LookUpSpec(const std::string& token);
    bool InferKind(int node);
    void EvalTextArray(int node);
    void StoreNode(int node);
    bool WriteOutput(std::string& out);
    void EvalControl(int node);
    template <typename T> bool EvalOwnNumeric(int node, T& out, bool& handled);
    template <typename T> bool MaxMin(int node, T& out, bool isMax);
    // Whole data-sheet columns of argument `child` through the column
    // kernels, each column's result cached: the sum added to out, the
    // extreme folded into out (any tells whether a value took part), the
    // concatenation appended to out.
    template <typename T> void ColumnSum(int node, int child, T& out);
    template <typename T> void ColumnExtreme(int node, int child, T& out, bool isMax, bool& any);
    void ColumnConcat(int node, int child, std::string& out);
    // The binding's rows are many enough to split over the configured threads.
    bool Threaded(const EvalFrad& frad) const;

    // Number, date and text function helpers.
    bool OneNumber(int node, double& out);
    bool TwoNumbers(int node);
    bool SerialToDate(int node);
    bool LeftRight(int node, std::string& out, bool left);
    bool FindText(int node, long& out, bool caseBlind);
    bool FixedText(int node, std::string& out, bool currency);
    // Folds every argument of GCD (lcm false) or LCM into out.
    bool FoldDivisors(int node, long& out, bool lcm);
    bool ColumnDivisor(int node, int child, long& out, bool lcm);

    // Logical, statistics, criteria and lookup helpers.
    // CastConvertChild that also reads an error literal as an error.
    int ConvertArg(int node, long& i, double& d, std::string& s);
    // The first false (decider false: AND) or true (OR) value decides.
    bool DecideLogical(int node, std::string& out, bool decider);
    // Counts of true and false values of every argument.
    bool CountTruths(int node, uint64_t& trues, uint64_t& falses, bool stopOnDecider, bool decider, bool& decided);
    // Whole data-sheet columns of a count or average through the kernels,
    // each column's result cached under the function's name.
    bool ColumnCount(int node, int child, long& out, bool countAll, bool blanks);
    bool ColumnAverage(int node, int child, double& sum, long& count, bool countAll);
    // The numeric values of arguments, sorted when ascending/descending given.
    bool GatherNumbers(const std::vector<int32_t>& nodes, std::vector<double>& out);
    // A criterion against a worksheet cell.
    bool CellMatches(const CellResult& cell, const EvalCriteria& criterion) const;
    // ANDs the matches of a criterion over a range argument into a mask of
    // length positions (worksheet range or whole data-sheet column); count
    // checks the range's length against it (-1: set it).
    bool MaskRange(int range, int criterionNode, bool* mask, int64_t length, bool sameLength);
    int64_t RangeLength(int range, bool& ok);
    bool TakeAggregate(int node, int child, Selection& selection);
    // Reads a visible data-sheet cell by column type: the result fields and
    // kind; nullAsZero gives 0 for null numbers, else the empty cell (kind 0).
    bool FrameCellValue(EvalFrad& frad, int64_t visibleColumn, int64_t storedRow, bool nullAsZero);
    bool ReadLinkedValue(const CellResult& cell);
    // The lookup value of MATCH, LOOKUP and VLOOKUP: kind 21 or 22.
    int LookupValue(int child);
    bool ArrayElementResult(const std::string& element);
    bool VLookupSheet(int node, int table, int lookupKind, long column, bool approximate);
    bool VLookupFrame(int node, int table, int lookupKind, long column, bool approximate);
};

// Integer arithmetic of formulas wraps around on overflow instead of being
// undefined; doubles follow IEEE rules.
template <typename T> inline T ArithAdd(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(a) + static_cast<std::make_unsigned_t<T>>(b));
    else
        return a + b;
}
template <typename T> inline T ArithSub(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(a) - static_cast<std::make_unsigned_t<T>>(b));
    else
        return a - b;
}
template <typename T> inline T ArithMul(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(a) * static_cast<std::make_unsigned_t<T>>(b));
    else
        return a * b;
}

// Number texts of formula results: 15 significant digits, no exponent for
// ordinary magnitudes, trailing fraction zeros removed.
std::string FormatResultNumber(double value);

template <typename Visit> inline bool DashEval::VisitRangeCells(int child, Visit visit, bool withBlanks)
{
    static const CellResult blank{0, {}};
    const NodeLinkList links = Links(child);
    if (!links)
        return Fail(ETypes::Ref);
    for (int link : *links) {
        const CellResult* cell = LinkedCell(link);
        int code;
        if (!cell || cell->IsBlank()) {
            if (withBlanks)
                visit(blank);
            continue;
        }
        if (cell->GetError(code))
            return Fail(code);
        visit(*cell);
    }
    return true;
}

template <typename Visit> inline bool DashEval::VisitFrameColumns(int child, Visit visit)
{
    const Blocks::Coordinate& ref = nodeCoords[child];
    EvalFrad* frad = GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return true;
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    for (int64_t c = ref.col0; c <= last; ++c)
        if (!visit(*frad, frad->MapCol(c)))
            return false;
    return true;
}

template <typename T, typename R, typename Op>
void DashEval::ElementwiseArrayOperation(const std::vector<std::vector<T>>& operands, Op operation,
                                         std::vector<R>& output, int kind)
{
    resultKind = kind;
    output.clear();
    const std::vector<T>& left = operands[0];
    const std::vector<T>& right = operands[1];
    const size_t l = left.size();
    const size_t n = right.size();
    if (l == 1) {
        output.reserve(n);
        for (const T& r : right)
            output.push_back(operation(left[0], r));
    } else if (n == 1) {
        output.reserve(l);
        for (const T& x : left)
            output.push_back(operation(x, right[0]));
    } else if (l == n) {
        output.reserve(l);
        for (size_t i = 0; i < l; ++i)
            output.push_back(operation(left[i], right[i]));
    } else {
        resultKind = KindTextArray;
        resultTexts.clear();
        resultTexts.reserve(std::max(l, n));
        for (size_t i = 0; i < std::min(l, n); ++i) {
            const R value = operation(left[i], right[i]);
            if constexpr (std::is_same_v<R, std::string>)
                resultTexts.push_back(value);
            else
                resultTexts.push_back(SLib::STR_FromNum(value));
        }
        resultTexts.insert(resultTexts.end(), std::max(l, n) - std::min(l, n), "#N/A");
    }
}

// The date serial the formula ("=" first) gives, as a date range's saved end
// is read: a number that is a date, else false with the reason. environment:
// the evaluator's (nullptr: the default one; its clock is NOW's and TODAY's).
bool DateOfFormula(const std::string& formula, EvalEnvironment* environment, double& serial, std::string& why);

} // namespace DASHEVAL
