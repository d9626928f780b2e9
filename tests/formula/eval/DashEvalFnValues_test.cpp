// Number, date, text and pattern functions where a case line cannot say
// it: the pinned clock in a local time zone, the locale of VALUE, the decimal
// rounding over many values, the sign of a rounded zero, the column results
// GCD and LCM keep, and patterns that backtrack without end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/formula/eval/DashEvalFixture.h"

namespace {

// Sets TZ for one test and restores the previous zone.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        had = old != nullptr;
        if (had)
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (had)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had = false;
    std::string previous;
};

TEST(DashEvalDates, NowAndTodayReadTheInstalledClockInLocalTime)
{
    eval_test::World world;
    // 2024-05-15 02:30:00 UTC is still 14 May five hours west of Greenwich.
    world.environment.clock = 1715740200;
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(world.Evaluate("NOW()"), "45427.1041666667");
        EXPECT_EQ(world.Evaluate("TODAY()"), "45427");
    }
    {
        ZoneScope zone("EST5");
        EXPECT_EQ(world.Evaluate("NOW()"), "45426.8958333333");
        EXPECT_EQ(world.Evaluate("TODAY()"), "45426");
        EXPECT_EQ(world.Evaluate("HOUR(NOW())"), "21");
    }
    world.environment.clock += 86400;
    ZoneScope zone("UTC");
    EXPECT_EQ(world.Evaluate("TODAY()"), "45428");
}

TEST(DashEvalText, ValueReadsDatesInTheLocaleOrder)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("VALUE(\"3/4/2020\")"), "43894");
    world.environment.locale = "English - United Kingdom";
    EXPECT_EQ(world.Evaluate("VALUE(\"3/4/2020\")"), "43924");
    // DATEVALUE keeps month first whatever the locale.
    EXPECT_EQ(world.Evaluate("DATEVALUE(\"3/4/2020\")"), "43894");
}

// The decimal result of rounding the decimal text n/1000 at 2 places.
double DecimalHalfAway(long thousandths, int mode)
{
    const long sign = thousandths < 0 ? -1 : 1;
    const long a = std::labs(thousandths);
    long hundredths = a / 10;
    const long dropped = a % 10;
    if ((mode == 0 && dropped >= 5) || (mode > 0 && dropped > 0))
        ++hundredths;
    return static_cast<double>(sign * hundredths) / 100.0;
}

TEST(DashEvalNumbers, RoundingFollowsTheDecimalValueForEveryThousandth)
{
    struct Mode {
        const char* name;
        int mode;
    };
    for (const Mode& m : {Mode{"half away", 0}, Mode{"up", 1}, Mode{"down", -1}}) {
        int wrong = 0;
        for (long n = -20000; n <= 20000 && wrong < 5; ++n) {
            const double x = static_cast<double>(n) / 1000.0;
            const double got = DASHEVAL::DashEval::RoundDecimal(x, 2, m.mode);
            if (got != DecimalHalfAway(n, m.mode)) {
                ++wrong;
                ADD_FAILURE() << m.name << ": " << n << "/1000 gave " << got;
            }
        }
    }
}

TEST(DashEvalNumbers, RoundingKeepsTheSignOfANegativeNumber)
{
    eval_test::World world;
    world.Evaluate("ROUND(-0.001,2)");
    EXPECT_EQ(world.eval.resultDouble, 0.0);
    EXPECT_TRUE(std::signbit(world.eval.resultDouble));
    world.Evaluate("ROUND(0,2)");
    EXPECT_FALSE(std::signbit(world.eval.resultDouble));
    EXPECT_EQ(DASHEVAL::DashEval::RoundDecimal(1e300, 2, 0), 1e300);
    EXPECT_TRUE(std::isnan(DASHEVAL::DashEval::RoundDecimal(std::nan(""), 2, 0)));
    EXPECT_EQ(DASHEVAL::DashEval::RoundDecimal(5e-324, 2, 1), 0.01);
    EXPECT_EQ(DASHEVAL::DashEval::RoundDecimal(123456.5, -400, 0), 0.0);
}

TEST(DashEvalNumbers, ColumnDivisorsAreCachedPerColumnAndFailuresStick)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("GCD(DF!D:D)"), "10");
    long cached = 0;
    ASSERT_TRUE(world.eval.GetCalcResult("GCD", "DF", 3, cached));
    EXPECT_EQ(cached, 10);
    // A changed cache entry is what the next evaluation reads.
    world.eval.AddCalcResult("GCD", "DF", 3, 4L);
    EXPECT_EQ(world.Evaluate("GCD(DF!D:D,6)"), "2");

    // B holds -1: LCM fails and the column stays failed until the reset.
    EXPECT_EQ(world.Evaluate("LCM(DF!B:B)"), "#NUM!");
    EXPECT_EQ(world.eval.GetCalcResult("LCM", "DF", 1)->kind, DASHEVAL::KindError);
    EXPECT_EQ(world.Evaluate("LCM(DF!B:B)"), "#NUM!");
    world.eval.ResetCalcMap();
    EXPECT_EQ(world.Evaluate("LCM(DF!A:A)"), "12");
}

TEST(DashEvalText, ReptStopsAtTheCellLimitWithoutBuildingTheText)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("LEN(REPT(\"abc\",21845))"), "65535");
    EXPECT_EQ(world.Evaluate("REPT(\"abc\",21846)"), "#VALUE!");
    EXPECT_EQ(world.Evaluate("REPT(\"é\",32767)").size(), 65534u);
}

} // namespace

namespace {

TEST(DashEvalRegex, BacktrackingWithoutEndIsAnErrorWithItsMessage)
{
    eval_test::World world;
    // Long enough to backtrack past any lifetime, short enough that the
    // matcher's bound (which grows with the square of the text) is reached
    // soon on a loaded machine; the 100 KB case, timed, is a benchmark.
    world.grid.SetCell("Sheet1", 5, 0, std::string(300, 'a'));
    for (const char* formula : {"RE_MATCH(\"(a+)+b\",F1)", "RE_EXTRACT(\"(a|aa)+b\",F1)",
                                "RE_REPLACE_ALL(\"(a*)*b\",F1,\"x\")", "RE_REPLACE_NTH(\"(a+)+b\",F1,\"x\",1)"}) {
        EXPECT_EQ(world.Evaluate(formula), "#VALUE!") << formula;
        EXPECT_FALSE(world.eval.errorDetail.empty()) << formula;
        world.eval.errorDetail.clear();
    }
}

TEST(DashEvalRegex, PatternsAreKeptForTheNextRow)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("RE_EXTRACT(\"[0-9]+\",\"ab12\")"), "12");
    const auto cache = world.eval.regexCache;
    ASSERT_TRUE(cache);
    EXPECT_EQ(world.Evaluate("RE_EXTRACT(\"[0-9]+\",\"x345\")"), "345");
    EXPECT_EQ(world.eval.regexCache, cache);
}

} // namespace

namespace {

TEST(DashEvalRegex, ApproximateExpressionErrorsNameTheFunction)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("RE_FUZZY_EXTRACT(\"a(\",\"abc\")"), "#VALUE!");
    EXPECT_EQ(world.eval.errorDetail.rfind("RE_FUZZY_EXTRACT error: ", 0), 0u) << world.eval.errorDetail;
    EXPECT_GT(world.eval.errorDetail.size(), std::string("RE_FUZZY_EXTRACT error: ").size());
}

} // namespace

namespace {

TEST(DashEvalWidget, TheProvidersValueWithNumberTextsAsNumbers)
{
    eval_test::World world;
    std::string value;
    world.eval.WidgetFunc = [&value](const std::string& sheet, const std::string& pane, long&, double&,
                                     std::string& text, int& kind) {
        if (sheet != "Dash" || pane != "Slider")
            return false;
        text = value;
        kind = DASHEVAL::KindText;
        return true;
    };
    struct Case {
        const char* given;
        int kind;
        const char* result;
    };
    for (const Case& c : {Case{"3.5", 21, "3.5"}, Case{"42", 20, "42"}, Case{"abc", 22, "abc"}, Case{"", 20, "0"}}) {
        value = c.given;
        int kind = 0;
        EXPECT_EQ(world.Evaluate("WIDGET(\"Dash\",\"Slider\")", &kind), c.result) << c.given;
        EXPECT_EQ(kind, c.kind) << c.given;
    }
    EXPECT_EQ(world.Evaluate("WIDGET(\"Dash\",\"Other\")"), "#VALUE!");
    world.eval.WidgetFunc = nullptr;
    EXPECT_EQ(world.Evaluate("WIDGET(\"Dash\",\"Slider\")"), "#VALUE!");
}

// The approximate matches: the exact entry when there is one, else the
// nearest on the asked side; texts compare case-blind, an empty cell is no
// value, and an entry that is no number is passed over in a number search.
TEST(DashEvalMatch, NearestEntryOnEitherSide)
{
    DASHEVAL::DashEval eval;
    const std::vector<std::string> texts = {"pear", "", "Apple", "fig", "PLUM"};
    struct TextCase {
        const char* lookup;
        int below, above;
    };
    for (const TextCase& c : {TextCase{"FIG", 3, 3}, TextCase{"b", 2, 3}, TextCase{"a", -1, 2}, TextCase{"z", 4, -1},
                              TextCase{"", 1, 1}, TextCase{"peach", 3, 0}}) {
        EXPECT_EQ(eval.match_largest_lt(std::string(c.lookup), texts), c.below) << c.lookup;
        EXPECT_EQ(eval.match_smallest_gt(std::string(c.lookup), texts), c.above) << c.lookup;
    }
    const std::vector<std::string> numbers = {"10", "x", "-3", "7.5", "", "40"};
    struct NumberCase {
        double lookup;
        int below, above;
    };
    for (const NumberCase& c : {NumberCase{7.5, 3, 3}, NumberCase{8, 3, 0}, NumberCase{-5, -1, 2},
                                NumberCase{50, 5, -1}, NumberCase{0, 2, 3}}) {
        EXPECT_EQ(eval.match_largest_lt(c.lookup, numbers), c.below) << c.lookup;
        EXPECT_EQ(eval.match_smallest_gt(c.lookup, numbers), c.above) << c.lookup;
    }
}

} // namespace
