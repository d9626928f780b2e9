// The error, question and progress pop-ups, crash recovery and the tab rename
// field in the headless harness, drawn by the pop-up dispatch as the overlay does.
#include "interaction/layer/PopUpFixture.h"

#include "support/ReportCapture.h"
#include "ui/context/UIStatus.h"

#include <GLFW/glfw3.h>

#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/BrowserOpen.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextInput.h"

using namespace tabbar_test;

namespace {

// Records each message sent to a pane as one line in `sent`, and runs whole program frames so that
// clicks reach the pop-ups through the real focus layer.
class PopUpQuestions : public PopUpTest {
protected:
    void SetUp() override
    {
        PopUpTest::SetUp();
        // The sink captures this fixture but is stored outside it, so TearDown has to take it out
        // again before the fixture is destroyed.
        Blocks::SetPaneMessageSink([this](const std::string& target, const std::string& message,
                                          const std::vector<std::string>& args) {
            std::string line = target + " " + message;
            for (const std::string& a : args)
                line += " " + a;
            sent.push_back(line);
        });
    }
    void TearDown() override
    {
        Blocks::SetPaneMessageSink(nullptr);
        // The pop-up records outlive a test. Without this reset a progress title or a running
        // animation would leak into the next one.
        Blocks::PopUpData() = Blocks::PopUpRecords{};
        PopUpTest::TearDown();
    }
    // One frame as the program runs it: hooks, tab bar, pop-ups, end hooks.
    ImDrawData* Frame(const std::vector<UiEvent>& events = {})
    {
        // The pop-ups are drawn after the tab bar and therefore on top of it, and both need the
        // hub's start hooks to have run.
        ImDrawData* data = harness->Frame(events, [this] {
            hub->PreRenderSetup();
            Bar().Draw(W, H);
            Blocks::DrawModalPopUps(W, H);
        });
        // Swallows what the end hooks print; it lasts until the function returns.
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
        return data;
    }
    void ClickAt(glm::vec2 p)
    {
        // Press and release need a frame each, so that the box sees the button go down and then
        // come up. The move travels with the press to put the pointer there first.
        Frame({UiEvent::Move(p.x, p.y), UiEvent::ButtonDown(0)});
        Frame({UiEvent::ButtonUp(0)});
    }
    // The centre of a 70 x 25 message-box button at x offset dx of a box h high.
    static glm::vec2 MessageButton(float h, float dx)
    {
        // The box is 400 wide and its buttons start 34 above its bottom edge; 35 and 12 lead to
        // the middle of a button. For h = 145 and dx = 321 this gives x = 200 + 321 + 35 = 556 and
        // y = 182 + 145 - 34 + 12 = 305.
        return {0.5f * (W - 400) + dx + 35, 0.4f * (H - h) + h - 34 + 12};
    }
    std::vector<std::string> sent;
};

TEST_F(PopUpQuestions, YesSendsThePendingMessageThenBothAnswersTellTheCallback)
{
    struct Case {
        const char* name;
        float buttonX;
        std::vector<std::string> sent;
        int answer;
    } cases[] = {{"Yes", 321, {"TUI DashPublish overwrite"}, 1}, {"No", 242, {}, 0}};
    for (const Case& c : cases) {
        sent.clear();
        // -1 means the callback was never called, which keeps that apart from the answer No, 0.
        int answer = -1;
        hub->ErrorTitle = "Overwrite?";
        hub->ErrorText = "A dashboard with this name exists.";
        // Set for both answers: Yes has to send it, No has to drop it unsent.
        hub->ErrorMessage = AppCore::AppMessage{"TUI", "DashPublish", {"overwrite"}};
        hub->ErrorMessageCallback = [&](bool yes) {
            answer = yes;
            // The message went out before the callback heard the answer.
            EXPECT_EQ(sent, c.sent) << c.name;
        };
        Focus().SetFocus(30, "DashPublishOverwrite");
        // Draws the box once before the press, so the click meets a question that is already up.
        Frame();
        ClickAt(MessageButton(145, c.buttonX));
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_FALSE(Focus().HasFocus(30)) << c.name;
        // An answer also empties the shared texts and the pending message, so nothing of this
        // question can show up in or be sent by the next.
        EXPECT_TRUE(hub->ErrorTitle.empty() && hub->ErrorText.empty() && hub->ErrorMessage.Target.empty()) << c.name;
    }
}

// A chart input error of three lines or more grows its box: the request to
// correct it and OK move down below the message instead of under it.
TEST_F(PopUpQuestions, ALongChartInputErrorGrowsItsBoxBelowTheMessage)
{
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "the series range is not a column; ";
    // The overflow is the height to add to a short box, 0 for text that fits. The assertion after
    // it matters: with no extra height both passes of the loop would click the same spot.
    const float extra = Blocks::WrappedMessageOverflow(longText);
    ASSERT_GT(extra, 0.0f);
    EXPECT_EQ(Blocks::WrappedMessageOverflow("Short."), 0.0f);
    hub->ErrorText = longText;
    // The first pass clicks where a short box has OK and must miss; the second clicks lower and
    // must close the box. Comparing h with 165.0f is exact, as the first value is that same
    // literal.
    for (const float h : {165.0f, 165.0f + extra}) {
        Focus().SetFocus(27, "PopUp_ChartInputError");
        Frame();
        ClickAt(MessageButton(h, 321));
        EXPECT_EQ(Focus().HasFocus(27, "PopUp_ChartInputError"), h == 165.0f)
            << "OK sits at the bottom of the grown box, not where a short box has it";
    }
}

TEST_F(PopUpQuestions, LongQuestionsGrowTheirBox)
{
    // Unlike WrappedMessageOverflow this returns the whole height, never less than 145 for the
    // short text here.
    EXPECT_EQ(Blocks::ProceedBoxHeight("Short."), 145.0f);
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "overwrite ";
    const float h = Blocks::ProceedBoxHeight(longText);
    ASSERT_GT(h, 145.0f);
    // The buttons follow the bottom of the taller box.
    int answer = -1;
    hub->ErrorTitle = "Overwrite?";
    hub->ErrorText = longText;
    hub->ErrorMessageCallback = [&](bool yes) { answer = yes; };
    Focus().SetFocus(30, "UploadTableOverwrite");
    Frame();
    // A miss has to leave the question open, because the next click answers that same question
    // without setting the focus again.
    ClickAt(MessageButton(145, 321));
    EXPECT_EQ(answer, -1) << "where a short box has its button there is none";
    ClickAt(MessageButton(h, 321));
    EXPECT_EQ(answer, 1);
}

// A reason of 200 KB from outside grows its box no taller than the window:
// the box shows what it can of it and its buttons stay where a click reaches.
TEST_F(PopUpQuestions, AReasonOfMegabytesGrowsItsBoxNoTallerThanTheWindow)
{
    std::string reason = "Failed to read the source: ";
    while (reason.size() < 200000)
        reason += "the field holds more than a line can show ";
    struct Case {
        const char* name;
        float frame; // the box's height without the message's extra lines
        int focus;
        const char* pane;
    };
    const Case cases[] = {
        {"a chart input error", 165.0f, 27, "PopUp_ChartInputError"},
        {"a generic error", 145.0f, 28, "PopUp_GenericError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub->ErrorTitle = "Load Failed";
        hub->ErrorText = reason;
        // The limit has to hold for both frame heights, as the overflow is computed from the text
        // alone and added to either 165 or 145.
        const float h = c.frame + Blocks::WrappedMessageOverflow(reason);
        EXPECT_GT(h, 0.5f * H) << "the box still grows for the reason";
        // At the tallest allowed height, 580, the box starts at y = 0.4 * 20 = 8 and the centre of
        // OK lies at 8 + 580 - 34 + 12 = 566, still inside the 600 pixel window.
        EXPECT_LE(h, H - 20.0f);
        Focus().SetFocus(c.focus, c.pane);
        Frame();
        const glm::vec2 ok = MessageButton(h, 321);
        // Stops here if OK lies below the window, since a click out there would say nothing about
        // the button.
        ASSERT_LT(ok.y, H);
        ClickAt(ok);
        EXPECT_FALSE(Focus().HasFocus(c.focus, c.pane)) << "OK closes the box";
    }
}

// A message box of four lines (the unopened browser's, with its address)
// grows as the questions do: its OK sits under the last line.
TEST_F(PopUpQuestions, ALongErrorMessageGrowsItsBox)
{
    const std::string text = Blocks::BrowserFailureText(
        "http://localhost:9002/dash/team/the-quarterly-regional-sales-review-of-the-northern-and-southern-offices");
    // The height is computed from the same text the box will show, so the click follows the
    // wording if that changes.
    const float h = Blocks::ProceedBoxHeight(text);
    ASSERT_GT(h, 145.0f + 25.0f) << "the message runs well past two lines";
    hub->ErrorTitle = Blocks::kBrowserFailureTitle;
    hub->ErrorText = text;
    // Same two passes as for the chart input error: a miss at the short box's OK, then a hit at
    // the real one.
    for (const float at : {145.0f, h}) {
        // The focus is set anew in each pass, so the second does not depend on the first having
        // left the box open.
        Focus().SetFocus(28, "PopUp_GenericError");
        Frame();
        ClickAt(MessageButton(at, 321));
        EXPECT_EQ(Focus().HasFocus(28, "PopUp_GenericError"), at == 145.0f)
            << "OK sits at the bottom of the grown box, not where a short box has it";
    }
}

TEST_F(PopUpQuestions, InputErrorsGoBackToWhatHadTheFocus)
{
    for (int focus : {22, 27}) {
        Focus().ClearFocus();
        // The error takes the focus on top of the workspace, which stays remembered underneath;
        // closing the error has to uncover it.
        Focus().SetFocus(1, "WorkSpace");
        Focus().SetFocus(focus, "PopUp_FormulaError");
        hub->ErrorText = "Unknown function FOO";
        EXPECT_TRUE(Drew(Frame(), 0x228BC5)) << focus;
        // Input errors use the 165 high box, 20 more than a generic error or a question.
        ClickAt(MessageButton(165, 321));
        EXPECT_TRUE(Focus().HasFocus(1)) << focus << ": OK goes back to what had the focus";
    }
}

TEST_F(PopUpQuestions, ProgressBoxStaysFullFor200MsThenResets)
{
    // A reference to the shared records, so the checks below read what drawing the box changed in
    // them.
    Blocks::PopUpRecords& p = Blocks::PopUpData();
    p.progressTitle = "Publishing";
    p.progressFraction = 0.5f;
    Focus().SetFocus(36, "PDA_Publish");
    EXPECT_TRUE(Drew(Frame(), 0x286FFF));
    // Frames no longer advance the clock by themselves; from here time passes only through
    // AdvanceMs, which makes the 150 and 250 ms below exact.
    harness->SetFrameMs(0);
    p.progressFraction = 1.0f;
    // This frame is the first to see the full bar and starts the 200 ms. At 150 ms the box is
    // still up, at 250 ms it closes and resets.
    Frame();
    harness->AdvanceMs(150);
    Frame();
    EXPECT_TRUE(Focus().HasFocus(36)) << "a full bar stays up";
    EXPECT_EQ(p.progressFraction, 1.0f);
    harness->AdvanceMs(100);
    Frame();
    EXPECT_FALSE(Focus().HasFocus(36));
    EXPECT_EQ(p.progressFraction, 0.0f);
    EXPECT_TRUE(p.progressTitle.empty());
    EXPECT_EQ(p.progressImageScale, 0.5f);
}

TEST_F(PopUpQuestions, SpinnersCoverTheWindowExceptDuringAnAnimation)
{
    Focus().SetFocus(35, "DF_Delete_Column0");
    EXPECT_TRUE(Drew(Frame(), 0x228BC5)) << "busy spinner";
    Focus().ClearFocus();
    Focus().SetFocus(26, "Loading3D");
    EXPECT_TRUE(Drew(Frame(), 0x228BC5)) << "3-D loading spinner";
    Blocks::PopUpData().animationRunning = true;
    // Commands covers the whole frame, tab bar included, so this asks for more than a missing
    // spinner.
    EXPECT_TRUE(UiHarness::Commands(Frame()).empty());
    EXPECT_TRUE(Focus().HasFocus(26)) << "silent, but it keeps the focus";
}

TEST_F(PopUpQuestions, CrashRecoveryComesFirstAndClearsItselfOnEitherAnswer)
{
    struct Case {
        const char* name;
        float buttonX; // from the frame's right edge; 0: Escape pressed instead
    } cases[] = {{"No", 178}, {"Yes with a project that is gone", 89}, {"Escape, as No", 0}};
    for (const Case& c : cases) {
        Focus().ClearFocus();
        // Another pop-up already holds the focus, so the recovery question has to push past it to
        // be the one shown.
        Focus().SetFocus(28, "PopUp_GenericError");
        hub->CrashRecovery = true;
        // No project is saved at this path, so Yes has nothing to open and must leave the current
        // project alone.
        hub->CrashProject = (tarvo::test::ScratchDir("gone") / "Project").string();
        const std::string before = sheets->ProjectName();
        Frame();
        EXPECT_TRUE(Focus().HasFocus(1001, "CrashUI")) << c.name;
        // The frame is 425 x 175 with its middle at 0.4 of the window height, unlike the message
        // boxes, whose free space is split 0.4 to 0.6. Its corner is (187.5, 152.5), which puts
        // Yes at x = 187.5 + 425 - 89 + 40 = 563.5 and y = 305.5.
        const float x0 = 0.5f * W - 212.5f, y0 = 0.4f * H - 87.5f;
        if (c.buttonX > 0) {
            ClickAt({x0 + 425 - c.buttonX + 40, y0 + 175 - 34 + 12});
        } else {
            // Down and up go in separate frames, as a frame applies one key transition.
            Frame({UiEvent::KeyDown(GLFW_KEY_ESCAPE)});
            Frame({UiEvent::KeyUp(GLFW_KEY_ESCAPE)});
        }
        // The flag and the path are cleared even when opening failed; otherwise the question would
        // return on the next frame.
        EXPECT_FALSE(hub->CrashRecovery) << c.name;
        EXPECT_TRUE(hub->CrashProject.empty()) << c.name;
        EXPECT_EQ(sheets->ProjectName(), before) << c.name;
        EXPECT_FALSE(Focus().HasFocus(1001)) << c.name;
    }
}

TEST_F(PopUpQuestions, CrashRecoveryYesReopensTheLastSavedProject)
{
    // A saved project "Sales" with a sheet, then another project open, as at a restart.
    const std::filesystem::path sales = root / "Sales";
    {
        // The braces end this capture before Frame below starts its own.
        tarvo::test::StdoutCapture quiet;
        sheets->SetProjectFolder(sales, "Sales");
        sheets->CreateProjectFolders();
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Q1", -1);
        ASSERT_TRUE(sheets->SaveProject());
        // With "Blank" open, the name "Sales" checked at the end can only come from the recovery.
        sheets->SetProjectFolder(root / "Blank", "Blank");
        sheets->CreateProjectFolders();
        // Marking the open project temporary gives the later IsTempProject check something to
        // prove: the reopened project must not inherit the mark.
        sheets->MarkTempProject(true);
    }
    hub->CrashRecovery = true;
    hub->CrashProject = sales.string();
    // Tells the recovery that the project had been saved, the case in which it opens under its own
    // name and path.
    hub->CrashUnsaved = false;
    Frame();
    ASSERT_TRUE(Focus().HasFocus(1001, "CrashUI"));
    const float x0 = 0.5f * W - 212.5f, y0 = 0.4f * H - 87.5f;
    ClickAt({x0 + 425 - 89 + 40, y0 + 175 - 34 + 12});
    EXPECT_EQ(sheets->ProjectName(), "Sales");
    EXPECT_EQ(sheets->ProjectPath(), sales);
    EXPECT_FALSE(sheets->IsTempProject()) << "a saved project opens as itself, not as an unsaved copy";
    std::vector<std::string> names;
    for (const Blocks::WorkSConfig* config : sheets->WorkSheets)
        names.push_back(config->Name);
    // The sheet shows that the project's contents were read back, not merely its name and folder.
    EXPECT_NE(std::find(names.begin(), names.end(), "Q1"), names.end());
    EXPECT_FALSE(hub->CrashRecovery);
    EXPECT_TRUE(hub->CrashProject.empty());
    EXPECT_FALSE(Focus().HasFocus(1001));
}

// Starts each test with the rename field open on Sheet1, the first of two tabs.
class TabRename : public PopUpQuestions {
protected:
    void SetUp() override
    {
        PopUpQuestions::SetUp();
        MakeTabs({"Sheet1", "Sheet2"});
        // Rename acts on the active tab, and MakeTabs merely shows the first one without making it
        // active.
        Bar().AddActiveTab(0, 0, false);
        // The rectangle is kept outside the fixture; emptying it ensures that a later hit comes
        // from this test's own drawing.
        Blocks::SetTabRenameRect(ImRect(0, 0, 0, 0));
        Open();
    }
    // The tab menu's Rename on the active tab; the field starts on the focus' second frame.
    void Open()
    {
        Blocks::ProcessRClickTabOptions("Rename");
        Frame();
        Frame();
    }
    void Type(const std::string& text)
    {
        // One character per frame. The cast in the loop keeps bytes above 127 from turning into
        // negative codes.
        for (char ch : text)
            Frame({UiEvent::Char(static_cast<unsigned char>(ch))});
        // The input consumed the typed keys: the queue is dropped at the next update.
        Frame();
    }
    void Key(int key)
    {
        Frame({UiEvent::KeyDown(key)});
        Frame({UiEvent::KeyUp(key)});
    }
    // Read from the saved settings, so the tests see what the registry stored and not what the
    // field displays.
    Names TabNames() { return hub->SavedSettings.TabNames; }
};

TEST_F(TabRename, SpacesBecomeUnderscoresAndEnterRenames)
{
    tarvo::test::ReportCapture log(Report::Level::Info);
    ASSERT_TRUE(Focus().HasFocus(71, "TabRename"));
    // The tab bar tells the field where the tab under edit lies.
    const glm::vec2 tab = TabCentre(0, 0);
    EXPECT_TRUE(Blocks::TabRenameRect().Contains(ImVec2(tab.x, tab.y)));
    ASSERT_NE(UILib::UIInputTextGetFocusHandle(), nullptr);
    EXPECT_EQ(UILib::UILibCTX->textInput.inputText, "Sheet1");
    // 6 is the length of "Sheet1": the selection reaches its end.
    EXPECT_EQ(UILib::UILibCTX->textInput.inputSelEnd, 6) << "all selected, typing replaces it";
    Type("Q1 Sales");
    // The field keeps the text as typed; the underscore appears only when Enter applies the name.
    EXPECT_EQ(Bar().renameTypedText, "Q1 Sales");
    Key(GLFW_KEY_ENTER);
    EXPECT_EQ(TabNames(), (Names{"Q1_Sales", "Sheet2"}));
    EXPECT_FALSE(Focus().HasFocus(71));
    EXPECT_TRUE(hub->TabRenameText.empty());
    EXPECT_EQ(UILib::UIInputTextGetFocusHandle(), nullptr);
    // The replaced spaces are said on the status line and in the log.
    const std::string said = "Tab names hold no spaces: \"Q1 Sales\" is named \"Q1_Sales\"";
    EXPECT_EQ(UILib::UIGetStatusMessage().text, said);
    EXPECT_NE(log.Texts(Report::Level::Info).find(said), std::string::npos) << log.Texts(Report::Level::Info);

    // A name without spaces says nothing of them.
    log.Clear();
    // Both outlets are emptied, or the notice from the first rename would still be found by the
    // checks below.
    UILib::UIResetStatusMessage();
    Open();
    Type("Q2");
    Key(GLFW_KEY_ENTER);
    EXPECT_EQ(TabNames(), (Names{"Q2", "Sheet2"}));
    EXPECT_EQ(UILib::UIGetStatusMessage().text.find("spaces"), std::string::npos);
    EXPECT_EQ(log.Texts(Report::Level::Info).find("spaces"), std::string::npos);
}

TEST_F(TabRename, EnterWithoutChangeEscapeAndClicks)
{
    // The keypad's Enter has to finish the edit just as the main one does.
    Key(GLFW_KEY_KP_ENTER);
    EXPECT_EQ(TabNames(), (Names{"Sheet1", "Sheet2"})) << "unchanged name, renamed to itself";
    EXPECT_FALSE(Focus().HasFocus(71));

    Open();
    Type("Other");
    Key(GLFW_KEY_ESCAPE);
    EXPECT_EQ(TabNames(), (Names{"Sheet1", "Sheet2"}));
    EXPECT_FALSE(Focus().HasFocus(71));

    Open();
    // The tab's centre lies under the field, so this click belongs to the field and not to the tab
    // bar.
    ClickAt(TabCentre(0, 0));
    EXPECT_TRUE(Focus().HasFocus(71)) << "a click inside keeps editing";
    // The tab row lies near y = 557, so (400, 200) is well away from the field.
    ClickAt({400, 200});
    EXPECT_FALSE(Focus().HasFocus(71)) << "a click outside cancels";
    EXPECT_EQ(TabNames(), (Names{"Sheet1", "Sheet2"}));
}

TEST_F(TabRename, InvalidNamesShowTheErrorAndReopenTheField)
{
    // The question mark is what makes this name invalid.
    Type("a?b");
    Key(GLFW_KEY_ENTER);
    EXPECT_TRUE(Focus().HasFocus(28, "RenameTabError"));
    EXPECT_EQ(hub->ErrorTitle, "Tab Name Error");
    EXPECT_EQ(hub->ErrorText, "Tab Name is not valid! a?b Please use a different name.");
    EXPECT_EQ(TabNames(), (Names{"Sheet1", "Sheet2"}));
    ClickAt(MessageButton(145, 321));
    // OK reopens the field, which starts on the second frame of its focus; without this frame its
    // text would not be loaded yet.
    Frame();
    ASSERT_TRUE(Focus().HasFocus(71));
    // The field comes back with the refused text instead of the old name, all 3 characters
    // selected, so it can be corrected or typed over.
    EXPECT_EQ(UILib::UILibCTX->textInput.inputText, "a?b");
    EXPECT_EQ(UILib::UILibCTX->textInput.inputSelEnd, 3);
}

TEST_F(TabRename, AfterTheNameOfAnotherTabIsRefusedTheFieldStaysOnTheTabUnderEdit)
{
    Type("Sheet2");
    Key(GLFW_KEY_ENTER);
    ASSERT_TRUE(Focus().HasFocus(28, "RenameTabError")) << "the name is taken";
    ClickAt(MessageButton(145, 321));
    Frame();
    ASSERT_TRUE(Focus().HasFocus(71));
    // Taken after the last frame, because TabCentre works from the edges of the latest drawing.
    const glm::vec2 edited = TabCentre(0, 0), other = TabCentre(0, 1);
    EXPECT_TRUE(Blocks::TabRenameRect().Contains(ImVec2(edited.x, edited.y)))
        << "the field covers Sheet1, whose name is being edited";
    EXPECT_FALSE(Blocks::TabRenameRect().Contains(ImVec2(other.x, other.y)))
        << "not the tab that is named like the refused text";
    // Replaces the selected "Sheet2". The new name has to land on the first tab, even though the
    // refused text was the second tab's name.
    Type("Fresh");
    Key(GLFW_KEY_ENTER);
    EXPECT_EQ(TabNames(), (Names{"Fresh", "Sheet2"}));
}

} // namespace
