// Chart files in tests: the three records of one chart, written to a scratch
// file and read back, or read from a file holding given text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "charts/records/SheetChart.h"
#include "support/TestEnv.h"

namespace chart_test {

// A layout's notice says what the part names; an empty part: it says nothing.
inline ::testing::AssertionResult NoticeSays(const std::string& notice, const std::string& part)
{
    if (part.empty() ? notice.empty() : notice.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the notice is \"" << notice << "\", not \"" << part << "\"";
}

template <class D, class F>
struct Chart {
    ChartBase details;
    std::vector<D> series;
    F format;
    bool operator==(const Chart&) const = default;
};

inline std::filesystem::path ChartPath(const char* name = "c.chart")
{
    return tarvo::test::ScratchDir("chartfile") / name;
}

// The chart read from a file holding text, into start.
template <class D, class F>
Chart<D, F> ReadChartText(const std::string& text, Chart<D, F> start = {})
{
    const auto path = tarvo::test::WriteFile(ChartPath(), text);
    Blocks::SheetChart().ReadChartFile(path.string(), start.details, start.series, start.format);
    return start;
}

template <class D, class F>
std::string ChartText(const Chart<D, F>& chart)
{
    const auto path = ChartPath();
    EXPECT_TRUE(Blocks::SheetChart().WriteChartFile(path.string(), chart.details, chart.series, chart.format));
    return tarvo::test::ReadFile(path);
}

// The chart written and read back into default records.
template <class D, class F>
Chart<D, F> ThroughFile(const Chart<D, F>& chart)
{
    return ReadChartText<D, F>(ChartText(chart));
}

template <class R>
R ThroughStream(const R& record, R start = {})
{
    start.FromByteStream(record.ToByteStream());
    return start;
}

} // namespace chart_test
