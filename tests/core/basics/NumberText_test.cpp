// SLib number text: integer, fixed-decimal and shortest texts, the noise
// trim, decimal rounding, zero trimming and thousands commas; the same
// tables once more under a comma-decimal locale.
#include "core/basics/StringLib.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// One row below negates this; the sign bit of a NaN is visible in the text, as -nan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The tables sit in plain functions because they run twice, once in their own test and once under
// the comma locale.
void ExpectIntegerTexts()
{
    EXPECT_EQ(SLib::STR_FromNum(0), "0");
    EXPECT_EQ(SLib::STR_FromNum(-42), "-42");
    EXPECT_EQ(SLib::STR_FromNum(1234567), "1234567");
    // The minimum is its own case because its positive counterpart does not fit in an int.
    EXPECT_EQ(SLib::STR_FromNum(INT_MIN), "-2147483648");
    EXPECT_EQ(SLib::STR_FromNum(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(SLib::STR_FromNum(5000000000L), "5000000000");
    EXPECT_EQ(SLib::STR_FromNum(ULONG_MAX), "18446744073709551615");
}

void ExpectFixedDecimals()
{
    struct Case { const char* name; double value; int decimals; const char* text; };
    // The exact stored value is rounded, with ties to even: 0.125 is a true tie and gives 0.12,
    // while 1.005 is stored slightly below and gives 1.00. Text that is too long in fixed form
    // falls back to an exponent with the same number of decimals, and past 14 decimals to the
    // shortest text. In the fallback a mantissa that rounds up to 10.00 is not carried into the
    // exponent.
    const Case cases[] = {
        {"plain", 3.14159, 2, "3.14"},
        {"tie to even down", 2.5, 0, "2"},
        {"tie to even up", 1.5, 0, "2"},
        {"exact tie", 0.125, 2, "0.12"},
        {"stored below the tie", 1.005, 2, "1.00"},
        {"negative to zero keeps sign", -0.001, 2, "-0.00"},
        {"negative count means 6", 12.0, -1, "12.000000"},
        {"too long, shortest without e", 123.0, 130, "123"},
        {"exponent fallback", 1e300, 2, "1.00e+300"},
        {"mantissa not renormalised", 9.999e300, 2, "10.00e+300"},
        {"fallback past 14 decimals", 1e300, 15, "1e+300"},
        {"long but fits", 1e20, 0, "100000000000000000000"},
        {"nan", kNaN, 2, "nan"},
        {"negative nan", -kNaN, 2, "-nan"},
        {"inf", kInf, 3, "inf"},
        {"-inf", -kInf, 0, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_FromNum(c.value, c.decimals), c.text) << c.name;

    struct FloatCase { const char* name; float value; int decimals; const char* text; };
    // A float is printed from its exact value, so ten decimals of 0.1f show 0.1000000015. The room
    // is smaller than for a double: 1e20f takes 24 characters and fits in 32, while 1e30f would
    // take 34 and turns to an exponent.
    const FloatCase floats[] = {
        {"float plain", 0.1f, 3, "0.100"},
        {"float exact value", 0.1f, 10, "0.1000000015"},
        {"float exponent fallback", 1e30f, 2, "1.00e+30"},
        {"float fallback past 5 decimals", 1e30f, 6, "1e+30"},
        {"float fits in 32", 1e20f, 2, "100000002004087734272.00"},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(SLib::STR_FromNum(c.value, c.decimals), c.text) << c.name;
}

void ExpectShortestTexts()
{
    struct Case { const char* name; double value; const char* text; };
    // The shortest digits come first, then the trim. 0.1 + 0.2 gives 0.30000000000000004; the last
    // digit counts as noise, the zeros before it are cut and two decimals remain, hence 0.30. A
    // run of nines is carried upward, so 99.99999999999999 becomes 100.00. Values without such a
    // run, like 0.5, are not padded. As 1e-04 is shorter than 0.0001, it wins, while 0.001 ties
    // with 1e-03 and stays plain.
    const Case cases[] = {
        {"tenth", 0.1, "0.1"},
        {"whole", 2.0, "2"},
        {"plain beats exponent", 10000.0, "10000"},
        {"exponent shorter", 100000.0, "1e+05"},
        {"many digits", 1234567.0, "1234567"},
        {"small plain", 0.001, "0.001"},
        {"small plain digits", 0.000123, "0.000123"},
        {"small exponent", 0.0001, "1e-04"},
        {"exponent never trimmed", 1.5e-10, "1.5e-10"},
        {"negative zero", -0.0, "-0"},
        {"noise zeros", 0.1 + 0.2, "0.30"},
        {"noise nines", 0.7 + 0.1, "0.80"},
        {"one ulp above one", 1.0000000000000002, "1.00"},
        {"just below 100", 99.99999999999999, "100.00"},
        {"just above -100", -99.99999999999999, "-100.00"},
        {"no noise", 2.0 / 3.0, "0.6666666666666666"},
        {"short fraction kept", 0.5, "0.5"},
        {"nan", kNaN, "nan"},
        {"inf", -kInf, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SLib::STR_FromNum(c.value), c.text) << c.name;
        // For doubles this second function has to give the same text in every row.
        EXPECT_EQ(SLib::STR_FromNumO(c.value), c.text) << c.name;
    }
    EXPECT_EQ(SLib::STR_FromNum(0.1f), "0.1");
    // Digits are chosen for float precision; widened to double, the same value would read
    // 0.3333333432674408.
    EXPECT_EQ(SLib::STR_FromNum(1.0f / 3.0f), "0.33333334");
    EXPECT_EQ(SLib::STR_FromNum(100000.0f), "1e+05");
}

void ExpectFixedWithTrim()
{
    struct Case { const char* name; double value; int minDecimals, decimals, digitLimit; const char* text; };
    // The number is first written with a fixed count of decimals and then trimmed, but not below
    // minDecimals: 1.00000 with a minimum of 2 becomes 1.00. 12345678.9 keeps its tail, because
    // neither of its last two digits, 7 and 3, is a 0 or 9. The two nines of 0.99 are too short a
    // run to be carried, and a text in exponent form is left alone.
    const Case cases[] = {
        {"noise", 0.1 + 0.2, 0, 12, 15, "0.3"},
        {"whole", 2.0, 0, 12, 15, "2"},
        {"plain fraction", 1234.5678, 0, 12, 15, "1234.5678"},
        {"third", 1.0 / 3.0, 0, 12, 15, "0.333333333333"},
        {"rounded up to one", 0.99999999999999, 0, 12, 15, "1"},
        {"large whole", 1e20, 0, 12, 15, "100000000000000000000"},
        {"last digit not 0 or 9", 12345678.9, 0, 12, 15, "12345678.900000000373"},
        {"exponent untouched", 1e130, 0, 12, 15, "1.000000000000e+130"},
        {"minimum after a cut", 1.0, 2, 5, 15, "1.00"},
        {"minimum pads to two", 1.5, 2, 5, 15, "1.50"},
        {"short nine run stays", 0.99, 0, 2, 15, "0.99"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_FromNum(c.value, c.minDecimals, c.decimals, c.digitLimit), c.text) << c.name;

    struct FloatCase { const char* name; float value; const char* text; };
    // At six decimals the binary error of 0.1f has already been rounded away, so just zeros are
    // left to trim.
    const FloatCase floats[] = {
        {"tenth", 0.1f, "0.1"},
        {"noise digit ignored", 123456.789f, "123456.789062"},
        {"third", 1.0f / 3.0f, "0.333333"},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(SLib::STR_FromNum(c.value, 0, 6, 6), c.text) << c.name;
}

TEST(NumberText, IntegerTexts) { ExpectIntegerTexts(); }
TEST(NumberText, FixedDecimals) { ExpectFixedDecimals(); }
TEST(NumberText, ShortestWithNoiseTrim) { ExpectShortestTexts(); }
TEST(NumberText, FixedDecimalsWithNoiseTrim) { ExpectFixedWithTrim(); }

// A stored double is shown and exported with just the digits that identify
// it: what was typed or imported comes back as it was written.
TEST(NumberText, ShortestDoubleReadsBackAndStaysPlain)
{
    struct Case { const char* name; double value; const char* text; };
    // No noise trim here, unlike STR_FromNum: 0.1 + 0.2 keeps its final 4, since without it
    // another double would be read back. Plain form is preferred even when longer, so 1e20 is
    // written out in 21 characters; 1e-30 would need 32 and keeps its exponent.
    const Case cases[] = {
        {"imported decimal", 123456.789, "123456.789"},
        {"four decimals", 9403.8088, "9403.8088"},
        {"eight digits", 12345678.9, "12345678.9"},
        {"sum noise kept, it is the value", 0.1 + 0.2, "0.30000000000000004"},
        {"whole", 2.0, "2"},
        {"negative", -2.5, "-2.5"},
        {"small stays plain", 1e-7, "0.0000001"},
        {"large whole stays plain", 1e20, "100000000000000000000"},
        {"too long for plain text", 1e-30, "1e-30"},
        {"far too long", 1e300, "1e+300"},
        {"negative zero", -0.0, "-0"},
    };
    for (const Case& c : cases) {
        const std::string text = SLib::STR_Shortest(c.value);
        EXPECT_EQ(text, c.text) << c.name;
        // No row has the value 1, so a text that cannot be parsed shows up as a mismatch.
        double back = 1.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // This comparison treats -0 and 0 as equal; the sign is covered by the text check above.
        EXPECT_EQ(back, c.value) << c.name;
    }
}

TEST(NumberText, SameTextUnderCommaDecimalLocale)
{
    // Declared before the helpers run and alive until the test ends, so that all four tables are
    // made while the decimal sign of the locale is a comma.
    tarvo::test::CommaLocale locale;
    RecordProperty("locale", locale.Kind());
    std::printf("comma locale: %s\n", locale.Kind().c_str());
    ExpectIntegerTexts();
    ExpectFixedDecimals();
    ExpectShortestTexts();
    ExpectFixedWithTrim();
}

TEST(NumberText, PrecisionTrimRules)
{
    struct Case { const char* name; const char* text; int minDecimals, digitLimit; const char* trimmed; };
    // A final digit other than 0 or 9 is ignored as noise only when the text has reached
    // digitLimit. Thus 0.1994 with a limit of 3 loses its 4, and the two nines are carried to give
    // 0.2. In 0.194 a single nine is left, which is no run. Without a full text two nines are not
    // enough, so 0.199 stays, but three are: 0.999 becomes 1.
    const Case cases[] = {
        {"full fraction zero run", "0.30000000000000004", 2, 15, "0.30"},
        {"nine run", "0.7999999999999999", 2, 15, "0.80"},
        {"minimum 0", "0.30000000000000004", 0, 15, "0.3"},
        {"carry past first digit", "99.99999999999999", 2, 15, "100.00"},
        {"two nines not full", "0.199", 0, 15, "0.199"},
        {"two nines and noise digit when full", "0.1994", 0, 3, "0.2"},
        {"one nine and noise digit when full", "0.194", 0, 2, "0.194"},
        {"last digit other", "0.5", 2, 15, "0.5"},
        {"no point", "100", 2, 15, "100"},
        {"trailing zero run", "1.2300", 0, 15, "1.23"},
        {"zero run kept to minimum", "1.2000", 3, 15, "1.200"},
        {"all nines fraction", "0.999", 0, 15, "1"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        SLib::Impl::PrecisionTrim(text, c.minDecimals, c.digitLimit);
        EXPECT_EQ(text, c.trimmed) << c.name;
    }
}

TEST(NumberText, MinimumDecimalPlacesSetting)
{
    // The setting outlives the call and applies to later conversions.
    SLib::STR_ChangeMinDecimalPlaces(0);
    EXPECT_EQ(SLib::STR_FromNum(0.1 + 0.2), "0.3");
    SLib::STR_ChangeMinDecimalPlaces(4);
    EXPECT_EQ(SLib::STR_FromNum(0.1 + 0.2), "0.3000");
    // Needed at the end because the setting is shared: other tests in this program expect 0.30 for
    // the same sum.
    SLib::STR_ResetMinDecimalPlaces();
    EXPECT_EQ(SLib::STR_FromNum(0.1 + 0.2), "0.30");
}

TEST(NumberText, DecimalRound)
{
    struct Case { const char* text; int n; const char* rounded; };
    // Rounding works on the written digits, with a 5 going away from zero: 0.125 gives 0.13 here,
    // while STR_FromNum gives 0.12. Just the first dropped digit decides, so 0.12499 stays at
    // 0.12. A carry can lengthen the number, also behind a sign, as from -9.96 to -10.0. Texts
    // that are already short enough are not padded.
    const Case cases[] = {
        {"0.125", 2, "0.13"},  {"0.12499", 2, "0.12"}, {"9.99", 1, "10.0"}, {"2.5", 0, "3"},
        {"1.995", 2, "2.00"},  {"-9.96", 1, "-10.0"},  {"-0.95", 0, "-1"},  {"12.3", 5, "12.3"},
        {"12", 2, "12"},       {"1.24", 0, "1"},       {"0.04", 1, "0.0"},  {"99.5", 0, "100"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        SLib::STR_DecimalRound(text, c.n);
        EXPECT_EQ(text, c.rounded) << c.text << " to " << c.n;
    }
}

TEST(NumberText, TrimZerosAndCommas)
{
    struct Case { const char* text; const char* result; };
    // Zeros are removed only behind a decimal point, and the point goes too when nothing follows
    // it. An exponent is kept behind the shortened fraction, and 100 stays whole.
    const Case decimalZeros[] = {
        {"1.2300", "1.23"}, {"1.000", "1"}, {"0.0", "0"}, {"-0.000", "-0"}, {"1.50e+10", "1.5e+10"}, {"100", "100"},
    };
    for (const Case& c : decimalZeros) {
        std::string text = c.text;
        SLib::STR_TrimDecimalZeros(text);
        EXPECT_EQ(text, c.result) << c.text;
    }

    struct TrimCase { const char* text; bool leadingZero; const char* result; };
    // This trims both ends, and the flag decides whether 0.500 keeps the zero before its point.
    // Behind a minus sign that zero stays even without the flag. A text of zeros without a point
    // becomes empty, also with the flag set, so a caller must be ready for an empty result; 0.000
    // keeps one zero.
    const TrimCase numZeros[] = {
        {"0.500", false, ".5"}, {"0.500", true, "0.5"}, {"0010.500", false, "10.5"}, {"100.00", false, "100"},
        {"10", false, "10"},    {"-0.50", false, "-0.5"}, {"0", false, ""},       {"000", true, ""},
        {"0.000", false, "0"},  {"00.00", false, "00"},   {"", false, ""},
    };
    for (const TrimCase& c : numZeros) {
        std::string text = c.text;
        SLib::STR_NumTrimZeros(text, c.leadingZero);
        EXPECT_EQ(text, c.result) << c.text;
    }

    // Groups are counted leftwards from the point, and the fraction is not grouped. The sign does
    // not count as a digit: -123 gets no comma and -123456 gets one, not a second one right behind
    // the minus.
    const Case commas[] = {
        {"1234567.891", "1,234,567.891"}, {"123", "123"}, {"-123", "-123"}, {"-1234", "-1,234"},
        {"1234.5678", "1,234.5678"}, {"-123456", "-123,456"}, {"1000000", "1,000,000"}, {"", ""},
    };
    for (const Case& c : commas) {
        std::string text = c.text;
        SLib::STR_NumCommaSep(text);
        EXPECT_EQ(text, c.result) << c.text;
    }
}

} // namespace
