// The bodies of the mathematical formula functions: trigonometry, logarithms
// and powers, rounding, integer division and remainder, parity, factorial,
// and the greatest common divisor and least common multiple over values,
// worksheet ranges and whole data-sheet columns.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"

namespace DASHEVAL {

namespace {

// Magnitudes from 2^52 up are already whole: floor and ceil leave them.
constexpr double kWhole = 4503599627370496.0;

int64_t Gcd(int64_t a, int64_t b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// lcm of two values >= 0; false when it does not fit 64 bits.
bool Lcm(int64_t a, int64_t b, int64_t& out)
{
    if (a == 0 || b == 0) {
        out = 0;
        return true;
    }
    return !__builtin_mul_overflow(a / Gcd(a, b), b, &out);
}

// Folds a value >= 0 into the running GCD or LCM; false when an LCM
// overflows.
bool FoldDivisor(long& out, int64_t value, bool lcm)
{
    if (!lcm) {
        out = Gcd(out, value);
        return true;
    }
    int64_t next;
    if (!Lcm(out, value, next))
        return false;
    out = next;
    return true;
}

// Scales a magnitude by 10^digits the way the rounding functions do when
// digits is not a whole number: the binary value is rounded by op.
template <typename Op> double ScaledRound(double a, double digits, Op op)
{
    const double p = std::pow(10.0, std::fabs(digits));
    if (digits > 0)
        return op(a * p) / p;
    if (digits == 0)
        return op(a);
    return op(a / p) * p;
}

} // namespace

double DashEval::RoundDecimal(double x, long digits, int mode)
{
    if (!std::isfinite(x) || x == 0.0)
        return x;
    const double sign = x < 0 ? -1.0 : 1.0;
    const double a = std::fabs(x);
    // The value as a worksheet shows it: 15 significant digits d1...d15 and
    // the exponent of d1, so 2.675 is 2.67500000000000 and rounds up.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific, 14);
    char digitsText[15];
    digitsText[0] = buffer[0];
    for (int i = 1; i < 15; ++i)
        digitsText[i] = buffer[i + 1];
    int exponent = 0;
    const char* e = buffer + 16; // past "d.dddddddddddddd"
    std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
    // keep: digits before the rounding point.
    const long keep = static_cast<long>(exponent) + 1 + digits;
    if (keep >= 15)
        return x;
    bool rest = false; // any non-zero digit dropped
    int64_t n = 0;
    for (long i = 0; i < 15; ++i) {
        if (i < keep)
            n = n * 10 + (digitsText[i] - '0');
        else if (digitsText[i] != '0')
            rest = true;
    }
    const bool halfUp = keep >= 0 && digitsText[keep] >= '5';
    if ((mode == 0 && (keep >= 0 ? halfUp : false)) || (mode > 0 && rest))
        ++n;
    if (n == 0)
        return sign * 0.0;
    // n x 10^-digits, read back from its decimal text so the double is the
    // one nearest the decimal result.
    std::string text = std::to_string(n) + "e" + std::to_string(-digits);
    double value = 0.0;
    // Rounded away from zero past the largest double (123 up to 10^309):
    // the overflow IEEE arithmetic gives, for the caller to refuse.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        value = digits < 0 ? HUGE_VAL : 0.0;
    return sign * value;
}

bool DashEval::OneNumber(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    return (!children.empty() && ChildToVal(children[0], out)) || Fail(ETypes::Value);
}

bool DashEval::TwoNumbers(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    argDoubles.assign(2, 0.0);
    return (children.size() >= 2 && ChildToVal(children[0], argDoubles[0]) && ChildToVal(children[1], argDoubles[1])) ||
           Fail(ETypes::Value);
}

// ---- One number ----

// The C library function of x, after its domain check (bad: the error code).
#define TARVO_MATH(NAME, BAD, CODE, EXPRESSION)                                                                       \
    bool DashEval::NAME(int node, double& out)                                                                       \
    {                                                                                                                \
        if (!OneNumber(node, out))                                                                                   \
            return false;                                                                                            \
        const double x = out;                                                                                        \
        if (BAD)                                                                                                     \
            return Fail(CODE);                                                                                       \
        out = (EXPRESSION);                                                                                          \
        return true;                                                                                                 \
    }
TARVO_MATH(ACOS, x < -1 || x > 1, ETypes::Num, std::acos(x))
TARVO_MATH(ACOSH, x < 1, ETypes::Num, std::acosh(x))
TARVO_MATH(ASIN, x < -1 || x > 1, ETypes::Num, std::asin(x))
TARVO_MATH(ATANH, x <= -1 || x >= 1, ETypes::Num, std::atanh(x))
TARVO_MATH(COT, x == 0, ETypes::Div0, std::cos(x) / std::sin(x))
TARVO_MATH(CSC, x == 0, ETypes::Div0, 1.0 / std::sin(x))
TARVO_MATH(LN, !(x > 0), ETypes::Num, std::log(x))
TARVO_MATH(ASINH, false, 0, std::asinh(x))
TARVO_MATH(ATAN, false, 0, std::atan(x))
TARVO_MATH(COS, false, 0, std::cos(x))
TARVO_MATH(COSH, false, 0, std::cosh(x))
TARVO_MATH(SIN, false, 0, std::sin(x))
TARVO_MATH(SINH, false, 0, std::sinh(x))
TARVO_MATH(TAN, false, 0, std::tan(x))
TARVO_MATH(TANH, false, 0, std::tanh(x))
TARVO_MATH(DEGREES, false, 0, x * 57.29577951308232)
TARVO_MATH(RADIANS, false, 0, x * 0.017453292519943295)
// e itself, so EXP(1) shows the same digits as e does everywhere else.
TARVO_MATH(EXP, false, 0, std::exp(x))
#undef TARVO_MATH

// ToInt's INT64_MIN for a number past the whole numbers a cell holds
// (10^20, say) is no result to show: #NUM!. -2^63 itself is one.
bool DashEval::WholeNumber(double number, long whole)
{
    return whole != INT64_MIN || number == -9223372036854775808.0 || Fail(ETypes::Num);
}

bool DashEval::INT(int node, long& out)
{
    double x;
    if (!OneNumber(node, x))
        return false;
    out = ToInt(x, x < 0);
    return WholeNumber(x, out);
}

bool DashEval::SIGN(int node, long& out)
{
    double x;
    if (!OneNumber(node, x))
        return false;
    out = x < 0 ? -1 : (x > 0 ? 1 : 0);
    return true;
}

// ---- Division family ----

bool DashEval::POWER(int node, double& out)
{
    if (!TwoNumbers(node))
        return false;
    out = std::pow(argDoubles[0], argDoubles[1]);
    // As the power operator: a power too large for a double, or one without
    // a real value ((-8)^0.5, 0^-1), is #NUM!.
    if (!std::isfinite(out) && std::isfinite(argDoubles[0]) && std::isfinite(argDoubles[1]))
        return Fail(ETypes::Num);
    return true;
}

bool DashEval::MOD(int node, double& out)
{
    if (!TwoNumbers(node))
        return false;
    const double number = argDoubles[0];
    const double divisor = argDoubles[1];
    // A remainder by zero has no value: an error, never a NaN in the cell.
    if (divisor == 0)
        return Fail(ETypes::Div0);
    double q = number / divisor;
    if (std::fabs(q) < kWhole)
        q = std::floor(q);
    out = number - divisor * q;
    return true;
}

bool DashEval::QUOTIENT(int node, long& out)
{
    if (!TwoNumbers(node))
        return false;
    if (argDoubles[1] == 0)
        return Fail(ETypes::Div0);
    out = ToInt(argDoubles[0] / argDoubles[1], false);
    return WholeNumber(argDoubles[0] / argDoubles[1], out);
}

bool DashEval::CEILING(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double number, significance;
    if (children.size() < 2 || !ChildToVal(children[0], number) || !ChildToVal(children[1], significance))
        return Fail(ETypes::Value);
    out = number;
    if (number == 0 || significance == 0)
        return true;
    double q = number / significance;
    if (std::fabs(q) < kWhole)
        q = std::ceil(q);
    out = significance * q;
    return true;
}

bool DashEval::FLOOR(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double number, significance;
    if (children.size() < 2 || !ChildToVal(children[0], number) || !ChildToVal(children[1], significance))
        return Fail(ETypes::Value);
    if (number > 0 && significance < 0)
        return Fail(ETypes::Num);
    out = number;
    if (number == 0 || significance == 0)
        return true;
    double q = number / significance;
    if (std::fabs(q) < kWhole)
        q = std::floor(q);
    out = significance * q;
    return true;
}

// ---- Rounding family ----

namespace {

// Whole digit counts round the decimal value; a fractional count (10^1.5)
// has no decimal position and scales the binary value instead. Past 400
// digits either way a count changes nothing more (no double has a digit
// there, and 10^400 is past the largest): it rounds as 400 would.
template <typename Op> double RoundBy(double x, double digits, int mode, Op op)
{
    if (digits == std::trunc(digits) || std::fabs(digits) >= 400)
        return DashEval::RoundDecimal(x, static_cast<long>(std::clamp(digits, -400.0, 400.0)), mode);
    const double sign = x < 0 ? -1.0 : 1.0;
    return sign * ScaledRound(std::fabs(x), digits, op);
}

} // namespace

// A number rounded past the largest double is no number to show or
// compute with, no more than a power too large for one.
bool DashEval::RoundedNumber(double number, double rounded)
{
    return std::isfinite(rounded) || !std::isfinite(number) || Fail(ETypes::Num);
}

bool DashEval::ROUND(int node, double& out)
{
    if (!TwoNumbers(node))
        return false;
    out = RoundBy(argDoubles[0], argDoubles[1], 0, [](double v) { return std::round(v); });
    return RoundedNumber(argDoubles[0], out);
}

bool DashEval::ROUND(int node, double& out, bool up)
{
    if (!TwoNumbers(node))
        return false;
    out = RoundBy(argDoubles[0], argDoubles[1], up ? 1 : -1, [up](double v) {
        if (v >= kWhole)
            return v;
        return up ? std::ceil(v) : std::trunc(v);
    });
    return RoundedNumber(argDoubles[0], out);
}

bool DashEval::TRUNC(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], out))
        return Fail(ETypes::Value);
    long digits = 0;
    if (children.size() < 2 || !ChildToVal(children[1], digits))
        digits = 0;
    digits = std::clamp(digits, -400L, 400L);
    out = RoundDecimal(out, digits, -1);
    return true;
}

bool DashEval::LOG(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double number;
    if (children.empty() || !ChildToVal(children[0], number))
        return Fail(ETypes::Value);
    if (!(number > 0))
        return Fail(ETypes::Num);
    double base = 10.0;
    if (children.size() < 2 || !ChildToVal(children[1], base))
        base = 10.0;
    // No logarithm has a base of 0 or less, and one of base 1 divides by 0.
    if (!(base > 0))
        return Fail(ETypes::Num);
    if (base == 1)
        return Fail(ETypes::Div0);
    out = std::log(number) / std::log(base);
    return true;
}

// ---- Parity and factorial ----

namespace {

// The integer of EVEN and ODD: a number goes to the next whole magnitude
// first. Values beyond the 64-bit range give false.
bool ParityBase(int kind, long i, double d, long& c)
{
    if (kind == KindLong) {
        c = i;
    } else {
        const double up = std::ceil(std::fabs(d));
        if (!(up < 9223372036854775807.0))
            return false;
        c = d < 0 ? -static_cast<long>(up) : static_cast<long>(up);
    }
    // One step away from zero must still fit.
    return c != std::numeric_limits<long>::max() && c != std::numeric_limits<long>::min();
}

// EVEN and ODD: the integer steps away from zero to the next even (odd)
// one unless it is one already.
bool Parity(DashEval& e, int node, long& out, bool odd)
{
    const std::vector<int32_t>& children = e.nodeChildren[node];
    long i = 0;
    double d = 0;
    const int kind = children.empty() ? -1 : e.CastConvertNumChild(children[0], i, d);
    if (kind != KindLong && kind != KindDouble)
        return e.Fail(ETypes::Value);
    long c;
    if (!ParityBase(kind, i, d, c))
        return e.Fail(ETypes::Num);
    out = ((c & 1) != 0) == odd ? c : (c < 0 ? c - 1 : c + 1);
    return true;
}

} // namespace

bool DashEval::EVEN(int node, long& out) { return Parity(*this, node, out, false); }
bool DashEval::ODD(int node, long& out) { return Parity(*this, node, out, true); }

bool DashEval::ISEVEN(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpLong))
        return Fail(ETypes::Value);
    out = (tmpLong & 1) == 0 ? "TRUE" : "FALSE";
    return true;
}

bool DashEval::ISODD(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpLong))
        return Fail(ETypes::Value);
    out = (tmpLong & 1) != 0 ? "TRUE" : "FALSE";
    return true;
}

bool DashEval::FACT(int node, long& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpLong))
        return Fail(ETypes::Value);
    if (tmpLong < 0)
        return Fail(ETypes::Num);
    // 20! is the last factorial a 64-bit integer holds and 170! the last a
    // double holds; beyond that there is no value to give.
    if (tmpLong > 170)
        return Fail(ETypes::Num);
    if (tmpLong <= 20) {
        out = 1;
        for (long k = 2; k <= tmpLong; ++k)
            out *= k;
        return true;
    }
    double product = 1.0;
    for (long k = 2; k <= tmpLong; ++k)
        product *= static_cast<double>(k);
    resultKind = KindDouble;
    resultDouble = product;
    return true;
}

// ---- GCD and LCM ----

bool DashEval::ColumnDivisor(int node, int child, long& out, bool lcm)
{
    const std::string& function = nodeTokens[node];
    const std::string& sheet = nodeCoords[child].sheet;
    auto fold = [&](int64_t value) { return FoldDivisor(out, value, lcm) || Fail(ETypes::Num); };
    return VisitFrameColumns(child, [&](EvalFrad& frad, int64_t stored) {
        if (frad.visibleRows == 0)
            return true;
        CalcResult* cached = GetCalcResult(function, sheet, stored);
        if (cached->kind == KindError)
            return Fail(ETypes::Num);
        long value;
        if (cached->GetResult(value))
            return fold(value);
        const int32_t base = frad.frame.BaseType(stored);
        if (base != BaseInt && base != BaseBigInt && base != BaseFloat && base != BaseBigFloat)
            return Fail(ETypes::Value);
        const MiniFrad* frame = &frad.frame;
        const int64_t count = frad.RowCount();
        const uint32_t* rows = frad.Rows();
        int64_t result = lcm ? 1 : 0;
        bool ok = frame->NbRows > 0;
        if (ok && !lcm) {
            switch (base) {
            case BaseInt: ok = FRADEVAL::GCD<int32_t>(frame, stored, result, count, rows); break;
            case BaseBigInt: ok = FRADEVAL::GCD<int64_t>(frame, stored, result, count, rows); break;
            case BaseFloat: ok = FRADEVAL::GCD<float>(frame, stored, result, count, rows); break;
            default: ok = FRADEVAL::GCD<double>(frame, stored, result, count, rows); break;
            }
        } else if (ok) {
            // Non-null cells only; floats truncate toward zero.
            const uint64_t n = static_cast<uint64_t>(count > 0 ? count : frame->NbRows);
            uint64_t written = 0;
            if (base == BaseInt || base == BaseBigInt) {
                std::vector<int64_t> values(n);
                ok = frame->NumericColumnToBuffer<int64_t>(values.data(), written, stored, true, count, rows);
                for (uint64_t r = 0; ok && r < written; ++r)
                    ok = values[r] >= 0 && Lcm(result, values[r], result);
            } else {
                std::vector<double> values(n);
                ok = frame->NumericColumnToBuffer<double>(values.data(), written, stored, true, count, rows);
                for (uint64_t r = 0; ok && r < written; ++r) {
                    const int64_t v = ToInt(values[r], false);
                    ok = v >= 0 && Lcm(result, v, result);
                }
            }
        }
        if (!ok) {
            cached->SetError(ETypes::Num);
            return Fail(ETypes::Num);
        }
        cached->SetResult(static_cast<long>(result));
        return fold(result);
    });
}

bool DashEval::FoldDivisors(int node, long& out, bool lcm)
{
    out = lcm ? 1 : 0;
    auto fold = [&](long value) { return (value >= 0 && FoldDivisor(out, value, lcm)) || Fail(ETypes::Num); };
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (kind == 41) {
            if (!ColumnDivisor(node, child, out, lcm))
                return false;
        } else if (kind >= 31 && kind <= 38) {
            bool ok = true;
            const bool read = VisitRangeCells(child, [&](const CellResult& cell) {
                long value;
                if (!ok)
                    return;
                if ((cell.kind != KindLong && cell.kind != KindDouble) || !cell.GetResult(value))
                    ok = Fail(ETypes::Value);
                else
                    ok = fold(value);
            });
            if (!read || !ok)
                return false;
        } else {
            if (!ChildToVal(child, tmpLong))
                return Fail(ETypes::Value);
            if (!fold(tmpLong))
                return false;
        }
    }
    return true;
}

bool DashEval::GCD(int node, long& out) { return FoldDivisors(node, out, false); }
bool DashEval::LCM(int node, long& out) { return FoldDivisors(node, out, true); }

void AddNumberBodies(BodyList& list)
{
    list.Number("ACOS", &DashEval::ACOS);
    list.Number("ACOSH", &DashEval::ACOSH);
    list.Number("ASIN", &DashEval::ASIN);
    list.Number("ASINH", &DashEval::ASINH);
    list.Number("ATAN", &DashEval::ATAN);
    list.Number("ATANH", &DashEval::ATANH);
    list.Number("COS", &DashEval::COS);
    list.Number("COSH", &DashEval::COSH);
    list.Number("COT", &DashEval::COT);
    list.Number("CSC", &DashEval::CSC);
    list.Number("DEGREES", &DashEval::DEGREES);
    list.Number("EXP", &DashEval::EXP);
    list.Number("LN", &DashEval::LN);
    list.Number("RADIANS", &DashEval::RADIANS);
    list.Number("SIN", &DashEval::SIN);
    list.Number("SINH", &DashEval::SINH);
    list.Number("TAN", &DashEval::TAN);
    list.Number("TANH", &DashEval::TANH);
    list.Number("POWER", &DashEval::POWER);
    list.Number("MOD", &DashEval::MOD);
    list.Number("CEILING", &DashEval::CEILING);
    list.Number("FLOOR", &DashEval::FLOOR);
    list.Number("ROUND", static_cast<bool (DashEval::*)(int, double&)>(&DashEval::ROUND));
    list.Number("ROUNDUP", &DashEval::ROUNDUP);
    list.Number("ROUNDDOWN", &DashEval::ROUNDDOWN);
    list.Number("TRUNC", &DashEval::TRUNC);
    list.Number("LOG", &DashEval::LOG);
    list.Number("LOG10", &DashEval::LOG);
    list.Integer("INT", &DashEval::INT);
    list.Integer("SIGN", &DashEval::SIGN);
    list.Integer("QUOTIENT", &DashEval::QUOTIENT);
    list.Integer("EVEN", &DashEval::EVEN);
    list.Integer("ODD", &DashEval::ODD);
    list.Integer("FACT", &DashEval::FACT);
    list.Integer("GCD", &DashEval::GCD);
    list.Integer("LCM", &DashEval::LCM);
    list.Text("ISEVEN", &DashEval::ISEVEN);
    list.Text("ISODD", &DashEval::ISODD);
}

} // namespace DASHEVAL
