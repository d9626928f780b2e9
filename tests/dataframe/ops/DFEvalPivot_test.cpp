// Pivot tables: row keys, one block of columns per operation, the cell
// aggregates, the names of block columns and the memory budget.
#include "DFEvalFixture.h"

using namespace dfeval_test;

namespace {

// North 2020 occurs twice and South 2021 not at all, so this one table exercises both the merging
// of several rows into a cell and a cell no row reaches.
MiniFrad Regions()
{
    return Table({"Region", "Year", "Sales"}, {TypeText, TypeInt, TypeInt},
                 {{"North", "2020", "5"}, {"North", "2021", "3"}, {"South", "2020", "7"}, {"North", "2020", "9"}});
}

// Runs a pivot as the PIVOT step does: rows, columns, value and operation.
bool RunPivot(DFEval& eval, MiniFrad& source, MiniFrad& out, int row, int col, int value, const std::string& op)
{
    // The three calls append to lists held by the evaluator, so operations queued by a test
    // beforehand get their blocks first. Pivot empties the lists when it completes or refuses,
    // which is why this helper can run repeatedly on one evaluator.
    eval.AddPivotRow(row);
    eval.AddPivotCol(col);
    eval.AddOp(value, op, "");
    return eval.Pivot(&source, &out);
}

TEST(DFEvalPivot, OperationsOverOneValueColumn)
{
    struct Case {
        std::string Op;
        int32_t Type;
        Rows Expected;
    };
    // North 2020 holds 5 and 9: SUM gives 14, VALUE the first one met, 5, COUNT 2 and AVERAGE 7.
    // South 2021 has no row, so SUM and COUNT show 0 there while VALUE shows null.
    const std::vector<Case> cases = {
        {"SUM", TypeBigInt, {{"North", "14", "3"}, {"South", "7", "0"}}},
        {"VALUE", TypeInt, {{"North", "5", "3"}, {"South", "7", "NULL"}}},
        {"COUNT", TypeBigInt, {{"North", "2", "1"}, {"South", "1", "0"}}},
        // An empty cell group has no mean: null.
        {"AVERAGE", TypeBigFloat, {{"North", "7", "3"}, {"South", "7", "NULL"}}},
    };
    for (const Case& c : cases) {
        const auto eval = Evaluator();
        MiniFrad source = Regions();
        MiniFrad out = Output();
        ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, c.Op)) << c.Op;
        EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "2020", "2021"})) << c.Op;
        // The row key keeps its type, while the cell type follows the operation: SUM widens
        // TypeInt to TypeBigInt and VALUE keeps the source type.
        EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeText, c.Type, c.Type})) << c.Op;
        EXPECT_EQ(Texts(out), c.Expected) << c.Op;
        EXPECT_TRUE(eval->Ops.empty() && eval->PivotRows.empty() && eval->PivotCols.empty());
    }
}

TEST(DFEvalPivot, BlockNamesAndAcceptedOperations)
{
    const auto eval = Evaluator();
    MiniFrad source = Regions();
    MiniFrad out = Output();
    eval->AddOp(2, "COUNT", "t");
    // Neither this lower-case name nor column 7 of a three-column table yields a block. They don't
    // make the pivot fail either: the COUNT queued before them and the SUM added last still
    // appear, in that order.
    eval->AddOp(2, "value", "");
    eval->AddOp(7, "SUM", "");
    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "SUM"));
    // A block's label is joined to the column key with an underscore; an empty label leaves the
    // bare key, so only the COUNT block reads t_2020.
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "t_2020", "t_2021", "2020", "2021"}));
    EXPECT_EQ(Texts(out), (Rows{{"North", "2", "1", "14", "3"}, {"South", "1", "0", "7", "0"}}));

    eval->AddPivotRow(0);
    eval->AddPivotCol(1);
    eval->AddOp(2, "median", "");
    ASSERT_TRUE(eval->Pivot(&source, &out));
    // With no accepted operation the pivot still succeeds and gives the distinct row keys alone,
    // North and South.
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region"}));
    EXPECT_EQ(out.NbRows, 2);
}

TEST(DFEvalPivot, TwoColumnKeysAndNullsInNames)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"R", "Year", "Q", "V"}, {TypeText, TypeInt, TypeText, TypeInt},
                            {{"a", "2020", "Q1", "1"}, {"a", "NULL", "Q1", "2"}, {"b", "2020", "Q2", "3"}});
    MiniFrad out = Output();
    eval->AddPivotRow(0);
    eval->AddPivotCol(1);
    eval->AddPivotCol(2);
    eval->AddOp(3, "VALUE", "");
    ASSERT_TRUE(eval->Pivot(&source, &out));
    // Columns come from the key pairs present in the source, not from every combination: there is
    // no NULL_Q2. They are ordered by year and then quarter, with the null year first and spelled
    // NULL in the name.
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"R", "NULL_Q1", "2020_Q1", "2020_Q2"}));
    EXPECT_EQ(Texts(out), (Rows{{"a", "2", "1", "NULL"}, {"b", "NULL", "NULL", "3"}}));
}

TEST(DFEvalPivot, TextValuesKeepRowKeyTexts)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"R", "C", "V"}, {TypeText, TypeText, TypeText},
                            {{"north", "x", "first"}, {"south", "y", "other"}, {"north", "x", "second"},
                             {"north", "y", "third"}});
    MiniFrad out = Output();
    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "VALUE"));
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeText, TypeText, TypeText}));
    // Both x rows of north compete for one cell and the earlier, "first", wins. A text cell that
    // no row reaches reads as an empty string, unlike the NULL of numeric cells.
    EXPECT_EQ(Texts(out), (Rows{{"north", "first", "third"}, {"south", "", "other"}}));
    EXPECT_TRUE(out.Validate(true));
}

TEST(DFEvalPivot, Datetimes)
{
    MiniFrad source = Table({"R", "C", "T"}, {TypeInt, TypeInt, TypeDatetime},
                            {{"1", "1", "2024-01-01 00:00:00"}, {"1", "1", "2024-01-02 00:00:00"},
                             {"2", "2", "1970-01-01 00:00:00"}});
    // The stored integers are read back from the source, so the expectations below don't depend on
    // the unit in which datetimes are kept.
    const int64_t a = CellValue<int64_t>(source, 2, 0);
    const int64_t b = CellValue<int64_t>(source, 2, 1);
    const auto eval = Evaluator();
    MiniFrad out = Output();
    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "AVERAGE"));
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeInt, TypeDatetime, TypeDatetime}));
    // The mean of midnight on January 1 and on January 2 is noon on January 1. Halving the
    // difference avoids adding two large values.
    EXPECT_EQ(CellValue<int64_t>(out, 1, 0), a + (b - a) / 2);
    EXPECT_EQ(CellValue<int64_t>(out, 2, 0), _null_value_bigint);
    // 1970-01-01 is stored as 0, which must stay distinct from the null in the neighbouring cell.
    EXPECT_EQ(CellValue<int64_t>(out, 2, 1), 0);

    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "VALUE"));
    EXPECT_EQ(Types(out)[1], TypeDatetime);
    EXPECT_EQ(CellValue<int64_t>(out, 1, 0), a);

    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "SUM"));
    EXPECT_EQ(Types(out)[1], TypeBigFloat);
    // The stored value of this date is 0, yet its SUM is 25569.0, so sums of datetimes are taken
    // on a converted floating-point scale and not on the raw integers.
    EXPECT_DOUBLE_EQ(CellValue<double>(out, 2, 1), 25569.0);
}

TEST(DFEvalPivot, EntryCheckAndEmptySource)
{
    const auto eval = Evaluator();
    MiniFrad source = Regions();
    MiniFrad out = Table({"keep"}, {TypeInt}, {{"1"}});
    eval->AddPivotRow(0);
    eval->AddOp(2, "SUM", "");
    // Without a column key there is nothing to pivot: the call returns true, leaves the output as
    // it was and keeps the lists.
    EXPECT_TRUE(eval->Pivot(&source, &out));
    EXPECT_EQ(Texts(out), (Rows{{"1"}}));
    EXPECT_EQ(eval->Ops.size(), 1u) << "the lists wait for the next call";

    MiniFrad empty = Table({"Region", "Year", "Sales"}, {TypeText, TypeInt, TypeInt}, {});
    // This completes the row key and the SUM still queued from the call above, so neither is added
    // again.
    eval->AddPivotCol(1);
    ASSERT_TRUE(eval->Pivot(&empty, &out));
    // No source rows means no column keys, so the operation's block has no columns and just the
    // row key column remains.
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region"}));
    EXPECT_EQ(out.NbRows, 0);
}

TEST(DFEvalPivot, RefusesAPivotBeyondTheMemoryBudget)
{
    const auto eval = Evaluator();
    // Five row keys by five column keys make 25 cells, too many for a budget of 64 but within the
    // 4096 set further down.
    eval->PivotMemoryBudget = 64;
    MiniFrad source = Table({"R", "C", "V"}, {TypeInt, TypeInt, TypeInt},
                            {{"1", "1", "1"}, {"2", "2", "1"}, {"3", "3", "1"}, {"4", "4", "1"}, {"5", "5", "1"}});
    MiniFrad out = Table({"keep"}, {TypeInt}, {{"1"}});
    EXPECT_FALSE(RunPivot(*eval, source, out, 0, 1, 2, "AVERAGE"));
    EXPECT_NE(eval->Message.find("5 rows by 5 column keys"), std::string::npos) << eval->Message;
    EXPECT_EQ(Texts(out), (Rows{{"1"}}));
    // Unlike the early return for a missing column key, a refusal clears the lists, so the retry
    // below starts afresh instead of adding a second AVERAGE block.
    EXPECT_TRUE(eval->Ops.empty());
    eval->PivotMemoryBudget = 4096;
    EXPECT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "AVERAGE"));
    EXPECT_EQ(out.NbCols, 6);
}

TEST(DFEvalPivot, SumOverflowIsReported)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"R", "C", "V"}, {TypeInt, TypeInt, TypeBigInt},
                            {{"1", "1", "9223372036854775807"}, {"1", "1", "1"}, {"1", "2", "4"}});
    MiniFrad out = Output();
    ASSERT_TRUE(RunPivot(*eval, source, out, 0, 1, 2, "SUM"));
    // Adding 1 to the largest 64-bit integer overflows, and the cell becomes null instead of
    // wrapping round. The neighbouring 4 is unaffected and Pivot still returns true, so a caller
    // learns of the overflow from Message.
    EXPECT_EQ(Texts(out), (Rows{{"1", "NULL", "4"}}));
    EXPECT_FALSE(eval->Message.empty());
}

} // namespace
