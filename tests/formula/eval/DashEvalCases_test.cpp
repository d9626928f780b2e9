// Runs every formula case file in tests/formula/cases: each line is
// "formula => expected" or "formula => kind => expected", evaluated in the
// fixed world of DashEvalFixture.h. Blank lines and lines starting with "#"
// are skipped. Function issues add cases as lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/formula/eval/DashEvalFixture.h"

namespace {

// Cuts the line at each " => ", spaces included, so "1=>2" stays whole. "SUM(1,2) => 20 => 3"
// gives three fields; a line without the separator gives one, which the caller rejects. A line
// ending in the separator gives an empty last field, so an empty result can be expected.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = line.find(" => "); at != std::string::npos; at = line.find(" => ", start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 4;
    }
    fields.push_back(line.substr(start));
    return fields;
}

TEST(DashEvalCases, EveryCaseFileHolds)
{
    const std::filesystem::path folder = std::filesystem::path(TARVO_SOURCE_DIR) / "tests/formula/cases";
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream file(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(file, line)) {
            // Counted before the skips, so failure messages name the line as an editor numbers it.
            ++number;
            if (line.empty() || line[0] == '#')
                continue;
            const std::vector<std::string> fields = SplitFields(line);
            // A malformed line ends the whole test, leaving later lines and files unread; a wrong
            // result further down is reported and the loop goes on.
            ASSERT_TRUE(fields.size() == 2 || fields.size() == 3)
                << entry.path().filename() << ":" << number << " is not 'formula => [kind =>] expected'";
            std::string formula = fields[0];
            if (!formula.empty() && formula[0] == '=')
                formula.erase(0, 1);
            // A new world for each line keeps cases independent of their order.
            eval_test::World world;
            int kind = 0;
            const std::string result = world.Evaluate(formula, &kind);
            EXPECT_EQ(result, fields.back()) << entry.path().filename() << ":" << number << " " << fields[0];
            if (fields.size() == 3)
                EXPECT_EQ(std::to_string(kind), fields[1])
                    << entry.path().filename() << ":" << number << " kind of " << fields[0];
            ++cases;
        }
    }
    // Without this, a folder with no case lines would pass.
    EXPECT_GT(cases, 0);
}

} // namespace
