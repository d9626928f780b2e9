// The sample worksheet that the "Spreadsheet" kind of the "Add To Dashboard"
// page writes, recalculated by the real recalculation graph: its formula
// cells give the values stored beside them and follow an edit of what they read.
#include "formula/loop/DashEvalLoopFixture.h"
#include "pages/app/DashboardSamples.h"

namespace {

class SampleSheetTest : public loop_test::LoopFixture {
protected:
    // The block at B2:F13 of sheet "S", as the page writes it.
    void WriteSample()
    {
        const std::vector<std::vector<std::string>> block = Blocks::SampleSheetBlock();
        for (size_t r = 0; r < block.size(); ++r)
            for (size_t c = 0; c < block[r].size(); ++c)
                cache.SetCell("S", static_cast<int64_t>(c) + 1, static_cast<int64_t>(r) + 1, block[r][c]);
    }
};

TEST_F(SampleSheetTest, FormulasGiveTheirStoredValuesAndFollowAnEdit)
{
    WriteSample();
    const struct {
        const char* cell;
        const char* formula;
        const char* value;
    } formulas[] = {
        {"C10", "SUM(F4:F13)", "38980883"},
        {"C11", "SUM(C5:C10)", "332793583"},
        {"C12", "C4-C11", "511476249"},
        {"C13", "C12/C4", "0.605820828381796"},
    };
    for (const auto& f : formulas) {
        EXPECT_EQ(Parts("S", f.cell)[Blocks::CellParser::FormulaPart], f.formula) << f.cell;
        EXPECT_EQ(Value("S", f.cell), f.value) << f.cell << " as stored";
    }
    for (const auto& f : formulas) {
        Run("S", f.cell);
        EXPECT_EQ(Value("S", f.cell), f.value) << f.cell << " recalculated";
    }
    Edit("S", "C4", "1000");
    EXPECT_EQ(Value("S", "C12"), "-332792583") << "the profit follows the sales";
    Edit("S", "F13", "0");
    EXPECT_EQ(Value("S", "C10"), "35663855") << "the sum follows a cell of its range";
    EXPECT_EQ(Value("S", "C12"), "-329475555") << "and so does what reads the sum";
}

} // namespace
