// The chart input's exit checks: what each rule set accepts, how accepted
// texts are completed, and the messages of refused ones.
#include "ChartInputFixture.h"

namespace chartinput_test {
namespace {

struct ChartRuleCase {
    const char* name;
    uint32_t rules;
    const char* text;
    bool accepted;
    // The field's text after an acceptance, or the message of a refusal.
    const char* result;
};

// The sets differ by single bits that the cases below tell apart. kTxt has 0x20 over k1DTxt and
// takes plain text; k1DTxt has 0x10 over k1DNum and takes words in a list. k1DNum and k2DNum
// differ only in the lowest two bits, 1 against 2, for one or two dimensions. 0xF49 is also what
// EnterChartInputFocus_1DNum sets.
constexpr uint32_t kTxt = 0xF79, k1DTxt = 0xF59, k1DNum = 0xF49, k2DNum = 0xF4A, kLiveEqn = 0x8A0,
                   k2DLiveSS = 0x206, k1DLiveAny = 0x859, kNumbersOnly = 0x008;

using ChartInputRules = ChartInputTest;

TEST_F(ChartInputRules, EachRuleSetAcceptsCompletesOrRefuses)
{
    // Completion adds one closing character at most: "={1,2.5,3" gains a brace and "=SUM(1,2" a
    // bracket, while a formula lacking two brackets is accepted as typed. The column cases rest on
    // the fixture's types for Frame: A text, B integer, C float, D date-time.
    const ChartRuleCase cases[] = {
        {"equals alone is empty", k1DNum, "=", true, ""},
        {"an open list is empty", kLiveEqn, "={", true, ""},
        {"an empty list is empty", k2DLiveSS, "={}", true, ""},
        {"plain text with free text", kTxt, "Sales 2024", true, "Sales 2024"},
        {"plain text under 1DNum", k1DNum, "hello", false,
         "Input must be single dimension sheet links (i.e., =Sheet1!A1:A10) or a list of numbers (i.e., "
         "={1,2,3,4,5})."},
        {"plain text under 1DTxt", k1DTxt, "hello", false,
         "Input must be single dimension sheet links (i.e., =Sheet1!A1:A10), a list of numbers (i.e., "
         "={1,2,3,4,5}),  or a list of text (i.e., ={apples,bananas,pears})."},
        {"a list of numbers is closed", kNumbersOnly, "={1,2.5,3", true, "={1,2.5,3}"},
        {"a word in a list of numbers", kNumbersOnly, "={1,apple}", false,
         "Invalid type! Input must be a list of numbers (i.e., ={1,2,3,4,5})."},
        {"a word in a list of any values", k1DTxt, "={1,apple", true, "={1,apple}"},
        {"a column and a row make ten by ten", k1DNum, "=Sheet1!A1:A10,Sheet1!A1:J1", false,
         "Invalid Dimensions! Please use single dimension sheet links (i.e., =Sheet1!A1:A10)."},
        {"two dimensions allowed", k2DNum, "=Sheet1!A1:A10,Sheet1!A1:J1", true, "=Sheet1!A1:A10,Sheet1!A1:J1"},
        {"one column of cells", k1DNum, "=Sheet1!A1:A10", true, "=Sheet1!A1:A10"},
        {"a sheet that does not exist", k1DNum, "=Nowhere!A1", false,
         "Bad Sheet Link:    Nowhere!A1\n\"Nowhere\" does not exist or is not a valid sheet type."},
        {"a chart sheet", k1DNum, "=Chart1!A1", false,
         "Bad Sheet Link:    Chart1!A1\n\"Chart1\" does not exist or is not a valid sheet type."},
        {"one link only", k2DLiveSS, "=Sheet1!A1:B2,Other!A1", false, "Input cannot include more than one link."},
        {"no worksheet links", k1DLiveAny, "=Sheet1!A1:A4", false, "Input cannot be a spreadsheet link."},
        {"a dataframe column of numbers", k1DNum, "=Frame!C:C", true, "=Frame!C:C"},
        {"a text column under numbers", k1DNum, "=Frame!A:A", false, "Dataframe column cannot be text."},
        {"a date column without dates", 0xF19, "=Frame!D:D", false, "Dataframe column cannot be datetime."},
        {"a number column without numbers", 0xF51 & ~0x8u, "=Frame!C:C", false, "Dataframe column cannot be numeric."},
        {"a python dataframe under live links", k1DLiveAny, "=Frame!B:B", false,
         "Input cannot be from a python dataframe."},
        {"a live dataframe under live links", k1DLiveAny, "=Live!B:B", true, "=Live!B:B"},
        {"a live dataframe without live links", 0x759, "=Live!B:B", false,
         "Input cannot be from a live or crosslinked dataframe."},
        {"no dataframe links", k2DLiveSS, "=Frame!C:C", false, "Input cannot be a dataframe link."},
        {"worksheet then dataframe", k1DNum, "=Sheet1!A1,Frame!C:C", false,
         "Cannot combine worksheet and dataframe links."},
        {"dataframe then worksheet", k1DNum, "=Frame!C:C,Sheet1!A1", false,
         "Cannot combine worksheet and dataframe links."},
        {"two dataframe columns in one dimension", k1DNum, "=Frame!C:C,Frame!D:D", false,
         "Cannot have multiple dataframe columns."},
        {"a dataframe column range in two dimensions", k2DNum, "=Frame!C:D", true, "=Frame!C:D"},
        {"a dataframe column range in one dimension", k1DNum, "=Frame!C:D", false, "Bad Coordinate: Frame!C:D"},
        {"a dataframe cell", k1DNum, "=Frame!C3", false, "Bad Coordinate: Frame!C3"},
        // The dataframe has four columns: a fifth has no type.
        {"a column past the dataframe's last", k1DNum, "=Frame!E:E", false, "Bad Coordinate: Frame!E:E"},
        {"a formula lacking one bracket", kLiveEqn, "=SUM(1,2", true, "=SUM(1,2)"},
        {"a formula lacking two brackets", kLiveEqn, "=SUM(MAX(1,2", true, "=SUM(MAX(1,2"},
        {"a formula reading a worksheet", kLiveEqn, "=SUM(Sheet1!A1:A3", false, "Input cannot be a spreadsheet link."},
        {"a formula reading a live dataframe", kLiveEqn, "=SUM(Live!B:B)", true, "=SUM(Live!B:B)"},
        {"a formula reading a python dataframe", kLiveEqn, "=SUM(Frame!B:B)", false,
         "Input cannot be from a python dataframe."},
        {"a formula reading a missing sheet", kLiveEqn, "=Gone!A1*2", false,
         "Bad Sheet Link:    Gone!A1\n\"Gone\" does not exist or is not a valid sheet type."},
    };
    for (const ChartRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the message of an earlier refusal could pass for the one expected now.
        hub->ErrorText.clear();
        // Takes down the error pop-up of the previous refusal, which would otherwise make ErrorUp
        // true for an accepted text.
        Blocks::FM()->ClearFocus();
        // Rules add up while a field is open, so each turn has to end with the field left;
        // otherwise this case would run under the previous case's rules as well.
        ASSERT_TRUE(Enter(c.rules, c.text));
        EXPECT_EQ(Leave(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(field, c.result);
            EXPECT_FALSE(input.IsFocused());
            EXPECT_EQ(input.Rules, 0u);
            EXPECT_FALSE(ErrorUp());
        } else {
            EXPECT_EQ(Message(), c.result);
            EXPECT_TRUE(input.IsFocused()) << "the field stays open";
            EXPECT_TRUE(ErrorUp());
            // Leaves the refused field without running the checks again and clears its rules for
            // the next case.
            input.ExitFocus();
        }
    }
}

// The letter in a reference is a position in ColOrder, and the entry there is the index into
// ColTypes. With {3, 0, 1, 2}, A leads to index 3, the date, and B to index 0, the text.
TEST_F(ChartInputRules, TheDisplayOrderMapsColumnsToTheirTypes)
{
    // Shown as D A B C: the second shown column is the text column A.
    sheets->GetDSheetP("Frame")->ColOrder = {3, 0, 1, 2};
    ASSERT_TRUE(Enter(k1DNum, "=Frame!A:A"));
    EXPECT_TRUE(Leave()) << "the first shown column is D, a date, which 1DNum allows";
    ASSERT_TRUE(Enter(k1DNum, "=Frame!B:B"));
    EXPECT_FALSE(Leave());
    EXPECT_EQ(Message(), "Dataframe column cannot be text.");
    // The refused field is still open, and entering the same field again changes nothing, so it
    // must be left before the next Enter.
    input.ExitFocus();
    // An order naming a column the sheet lacks refuses the reference.
    sheets->GetDSheetP("Frame")->ColOrder = {3, 9};
    // B is now the second entry, 9, while ColTypes has only indices 0 to 3.
    ASSERT_TRUE(Enter(k1DNum, "=Frame!B:B"));
    EXPECT_FALSE(Leave());
    EXPECT_EQ(Message(), "Bad Coordinate: Frame!B:B");
    input.ExitFocus();
}

TEST_F(ChartInputRules, CancelAndEscapeRestoreTheTextUnlessTheErrorIsUp)
{
    ASSERT_TRUE(Enter(k1DNum, "=Sheet1!A1:A3"));
    field = "typed over";
    // Cancelling counts as a successful exit: it returns true and puts back the text held when the
    // field was entered, with no message.
    EXPECT_TRUE(Leave(/*cancel=*/true));
    EXPECT_EQ(field, "=Sheet1!A1:A3");

    // A refusal keeps the text as the checks left it and raises the error.
    ASSERT_TRUE(Enter(k1DNum, "hello"));
    EXPECT_FALSE(Leave());
    EXPECT_TRUE(ErrorUp());
    // Starts as true so that the false expected below can only come from ProcessExit.
    bool accepted = true;
    // Escape while the error is up runs the checks again instead of reverting
    // (the pop-up itself is not drawn here, so it stays up).
    harness->EndFrame();
    // Key 256 is Escape. ProcessExit gets false for cancel, so any revert must come from the key
    // itself. The frame goes straight to the harness, without the interaction layer's setup calls
    // that the fixture's Frame makes.
    harness->Frame({tarvo::test::UiEvent::KeyDown(256)}, [&] { accepted = input.ProcessExit(false); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(field, "hello");
    // Escape without the error reverts.
    Blocks::FM()->ClearFocus();
    field = "=Sheet1!A1";
    harness->EndFrame();
    // Releases Escape in a frame of its own, so that the next key down is a new press and not the
    // first one still held.
    harness->Frame({tarvo::test::UiEvent::KeyUp(256)});
    harness->EndFrame();
    harness->Frame({tarvo::test::UiEvent::KeyDown(256)}, [&] { accepted = input.ProcessExit(false); });
    EXPECT_TRUE(accepted);
    // The revert goes back to the text at the last Enter, "hello", and not to the link of the
    // first part. It is not checked either: these rules refused the same text above, yet the exit
    // now succeeds.
    EXPECT_EQ(field, "hello");
}

TEST_F(ChartInputRules, DescriptionsListWhatTheRulesAllow)
{
    struct DescriptionCase {
        uint32_t rules;
        Blocks::ChartInputType type;
        const char* text;
    };
    // The type narrows the description to its own kind of input: one-dimensional links with free
    // text, asked for as TextInput, mention only the text. When nothing is left to list, the full
    // stop stands alone, as for no rules or for FormulaInput with 0xFFF.
    const DescriptionCase cases[] = {
        {0, Blocks::AnyInput, "."},
        {Blocks::FreeText, Blocks::AnyInput, "any text."},
        {Blocks::TwoDimLinks | Blocks::NumberValues, Blocks::LinkInput, "sheet links (i.e., =Sheet1!A1:B10)."},
        {Blocks::NumberValues | Blocks::TextValues, Blocks::ListInput,
         "a list of numbers (i.e., ={1,2,3,4,5}) or a list of text (i.e., ={apples,bananas,pears})."},
        {0xFFF, Blocks::FormulaInput, "."},
        {Blocks::OneDimLinks | Blocks::FreeText, Blocks::TextInput, "any text."},
    };
    for (const DescriptionCase& c : cases) {
        // Assigned directly because AddChartRule can only add bits, and each case needs exactly
        // its own.
        input.Rules = c.rules;
        EXPECT_EQ(input.GetRulesDescription(c.type), c.text) << c.rules;
    }
    // No field was entered here, so no exit clears the rules.
    input.Rules = 0;
}

} // namespace
} // namespace chartinput_test
