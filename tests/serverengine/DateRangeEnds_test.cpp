// A date range widget's saved ends on the web page: any formula evaluated by
// the engine's formula evaluator as the program evaluates it, the fields'
// texts made of them, and an end that gives no date leaving its field empty
// with its reason said once in the server's log.
#include "core/basics/Report.h"
#include "dataserver/publish/WidgetFilters.h"
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalSeams.h"
#include "serverengine/EngineEvaluator.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// No sheets; the clock pinned to a moment of the test's choosing.
class PinnedClock final : public DASHEVAL::EvalEnvironment {
public:
    explicit PinnedClock(std::time_t at) : m_at(at) {}
    Blocks::DataSConfig* DataSheet(const std::string&) override { return nullptr; }
    int TabType(const std::string&) override { return -1; }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 1000000; }
    std::time_t WallClock() override { return m_at; }

private:
    std::time_t m_at;
};

std::time_t LocalMoment(int year, int month, int day, int hour, int minute)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The local day `days` from today in a date field's form.
std::string LocalDay(int days)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday += days;
    local.tm_hour = 12; // away from a daylight-saving change
    local.tm_isdst = -1;
    const std::time_t moved = std::mktime(&local);
    std::tm shown{};
    localtime_r(&moved, &shown);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &shown);
    return text;
}

// Excel serials: 31 Dec 2026 is 46387, 6 Feb 2023 is 44963.
TEST(DateRangeEnds, FormulasGiveTheProgramsDatesAndTheReasonWhenNone)
{
    PinnedClock clock(LocalMoment(2026, 12, 31, 15, 20));
    struct Case {
        std::string formula;
        bool ok;
        double serial;      // when ok
        std::string reason; // a part of the reason when not
    };
    const std::vector<Case> cases = {
        {"=TODAY()-30", true, 46357, ""},
        {"=TODAY()", true, 46387, ""},
        {"=DATE(2023,2,6)", true, 44963, ""},
        {"=DATE(2023,2,6)+TODAY()-TODAY()", true, 44963, ""},
        {"=NOW()", true, 46387 + (15 * 60 + 20) / 1440.0, ""},
        {"=DATE(2023,1,37)", true, 44963, ""},
        {"= today ()", false, 0, ""},
        {"=\"soon\"", false, 0, "the text \"soon\", not a date"},
        {"=DATE(2023,2,", false, 0, "error"},
        {"=1/0", false, 0, "error"},
        {"=-5", false, 0, "-5, which is no date"},
        {"=A1+1", false, 0, ""},
        {"2/6/2023", false, 0, "not a formula"},
        {"", false, 0, "not a formula"},
    };
    for (const Case& c : cases) {
        double serial = -1;
        std::string why;
        const bool ok = DASHEVAL::DateOfFormula(c.formula, &clock, serial, why);
        EXPECT_EQ(ok, c.ok) << c.formula << ": " << why;
        if (c.ok)
            EXPECT_NEAR(serial, c.serial, 1e-6) << c.formula;
        else {
            EXPECT_FALSE(why.empty()) << c.formula;
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.formula << ": " << why;
        }
    }
}

// The page's fields with the server's evaluator installed, on the real clock.
TEST(DateRangeEnds, TheFieldsShowWhatTheFormulasGive)
{
    ServerEngine::EngineEvaluator evaluator(tarvo::test::ScratchDir("date-ends"));
    DataServer::InstallDocumentEvaluator(&evaluator);
    const Report::Level console = Report::ConsoleLevel();
    Report::SetConsoleLevel(Report::Level::Error);
    std::vector<std::string> logged;
    const int sink = Report::AddSink(
        [&](Report::Level, std::string_view text) {
            if (text.find("gives no date on the web page") != std::string_view::npos)
                logged.emplace_back(text);
        },
        Report::Level::Debug);

    struct Case {
        std::string cell;
        bool withTime;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"=TODAY()-30", false, LocalDay(-30)},
        {"=TODAY()+1", true, LocalDay(1) + "T00:00"},
        {"= today ()", false, ""},
        {"=DATE(2023,2,6)", false, "2023-02-06"},
        {"=DATE(2023,2,6)+0.75", true, "2023-02-06T18:00"},
        {"2/6/2023", false, "2023-02-06"},
        {"2/6/2023 3:45 PM", true, "2023-02-06T15:45"},
        {"=\"soon\"", false, ""},
        {"=DATE(2023,2,", true, ""},
        {"not a date", false, ""},
    };
    // Every page a browser loads asks again: twice here.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(DataServer::DateFieldText(c.cell, c.withTime), c.field) << c.cell;

    // NOW: today's date and the minute now (or the one just before).
    const std::time_t before = std::time(nullptr);
    const std::string now = DataServer::DateFieldText("=NOW()", true);
    ASSERT_EQ(now.size(), 16u) << now;
    EXPECT_EQ(now.substr(0, 11), LocalDay(0) + "T");
    int hour = -1, minute = -1;
    ASSERT_EQ(std::sscanf(now.c_str() + 11, "%d:%d", &hour, &minute), 2) << now;
    std::tm local{};
    localtime_r(&before, &local);
    const int shown = hour * 60 + minute, was = local.tm_hour * 60 + local.tm_min;
    EXPECT_LE(std::abs(shown - was), 1) << now;

    Report::RemoveSink(sink);
    Report::SetConsoleLevel(console);
    DataServer::InstallDocumentEvaluator(nullptr);

    // The three formulas that give no date, each said once with its reason
    // (the program's evaluator knows no "today ()" with a space either).
    ASSERT_EQ(logged.size(), 3u);
    const std::pair<std::string, std::string> said[] = {
        {"\"= today ()\"", "error (#NAME?)"},
        {"\"=\\\"soon\\\"\"", "the text \"soon\", not a date"},
        {"\"=DATE(2023,2,\"", "error"},
    };
    for (size_t i = 0; i < logged.size(); ++i) {
        EXPECT_NE(logged[i].find(said[i].first), std::string::npos) << logged[i];
        EXPECT_NE(logged[i].find(said[i].second), std::string::npos) << logged[i];
    }

    // Without the evaluator only TODAY and NOW are known.
    EXPECT_EQ(DataServer::DateFieldText("=TODAY()", false), LocalDay(0));
    EXPECT_EQ(DataServer::DateFieldText("=DATE(2023,2,6)", false), "");
}

} // namespace
