// The modal pop-ups: one per-frame dispatch that draws at most one of them
// (the exit question first, then the pop-up of the current focus), the
// titled frame and the message box they are drawn in, the generic error box,
// the packing and unpacking progress boxes, and the save-before-exit question
// with the answers it carries out.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace AppCore {
class WindowBase;
}
namespace CEvalSeams {
class FilterPopupLink;
}

namespace Blocks {

// Button colours: label, border, fill, hovered fill, held fill.
extern const std::vector<int> kPrimaryButton;
extern const std::vector<int> kSecondaryButton;

// The overlay's per-frame entry, with the window's size.
void DrawModalPopUps(float width, float height);

// A titled frame of that size centred across the window (an outline only for
// a width above 0); returns its top-left corner.
glm::vec2 DrawBaseModalPopUp(const std::string& title, glm::vec2 size, float outlineWidth, int outlineColour);

// Opens the generic error box (focus 28) over the last pane.
void SetupGenericErrorDialog(const std::string& title, const std::string& message);
void DrawGenericError(float width, float height);
// The progress boxes of the registry's pack (focus 29) and unpack (31) jobs.
void DrawPackingProject(float width, float height);
void DrawUnPackingProject(float width, float height);

// The filter-and-sort pop-up of a data sheet column (focus 25, or 70 while
// its search field edits), and what the column evaluators read of it.
void DrawFilterPopUp();
const CEvalSeams::FilterPopupLink& FilterPopupFocus();
// Main thread: tells the evaluators' workers whether the pop-up is open now.
// Called where the pop-up's focus may have changed: when it opens, each
// frame the pop-up or a data sheet's headers are drawn.
void FilterPopupPublishFocus();

// The button bar's drop-down menus under the hub's pop-up anchor: new chart
// (focus 23) and get data (24); see DataPopUpSeams.h for what they open.
void DrawNewChartPopUp();
void DrawGetDataPopUp();
// The question before deleting the selected columns of the data sheet in the
// anchor's slot (focus 39), with the hub's error title and text.
void DrawDFDeleteColumn(float width, float height);

// ---- Shared by the pop-up files ----

// A rounded button (label, border, fill, hovered, held colours); true on the press frame.
bool PopUpButton(float x, float y, float w, float h, const char* label, const std::vector<int>& colours);
// The veil over the whole window behind a message box.
void PopUpDimWindow(float width, float height);
// A bordered w x h box over the veil with a heading (titleWidth wide, 0 for
// the box's width less 15) and a rule under it; its top-left corner.
glm::vec2 PopUpHeadedBox(float width, float height, float w, float h, const std::string& title,
                         float titleWidth = 0.0f);
// The message box of the error and question pop-ups: 400 wide, h high, the
// body wrapped in 370 pixels; its top-left corner.
glm::vec2 DrawPopUpMessageBox(float width, float height, float h, const std::string& title, const std::string& body);
// The round question sign of the exit and recovery questions at (ix, cy - 21.875).
void DrawPopUpQuestionSign(float ix, float cy, int font);

// ---- Error, question and progress pop-ups ----

// The cell editor's refused formula (focus 22) and the chart input's refused input (27).
void DrawFormulaError(float width, float height);
void DrawChartInputError(float width, float height);
// A refused save location (focus 32): OK asks for a location again.
void DrawSaveUIError(float width, float height);
// A yes/no question (focus 30): Yes sends the hub's pending message, then both
// answers tell the hub's callback and clear the record. The box grows with the message.
void DrawProceedError(float width, float height);
// How far a message wrapped at 370 pixels runs past the two lines a box
// keeps for it (0 when it fits).
float WrappedMessageOverflow(const std::string& message);
// The box height the yes/no question needs for its message.
float ProceedBoxHeight(const std::string& message);
// Spinners over the window: the 3-D loading veil (focus 26, silent while an
// animation plays) and the busy spinner (35) that the work ends by returning the focus.
void DrawLoading3D();
void DrawAppBusy();
// The progress box (focus 36) of work that fills PopUpData's progress record;
// it closes itself 200 ms after the fraction reaches 1.
void DrawGenericProgress(float width, float height);

// Records the progress and overlay pop-ups read, filled by the work they show.
struct PopUpRecords {
    std::string progressTitle;
    std::string progressDetail;
    std::string progressImagePath;
    glm::vec2 progressImageSize{0.0f, 0.0f};
    float progressImageScale = 0.5f;
    float progressFraction = 0.0f;
    // Set by the animation page while it plays or records: the 3-D veil stays away.
    bool animationRunning = false;
    // 0 the Vulkan renderer, 1 a placeholder one that draws no maps (the
    // new-chart menu then has no map entry).
    int renderBackEnd = 0;
};
PopUpRecords& PopUpData();

// ---- Crash recovery and tab rename ----

// The question after a run that did not close cleanly (focus 1001): Yes
// reopens the last project when it still exists.
void DrawCrashPopUp(float width, float height);

// The rename field over the tab being renamed (focus 71). The tab bar tells it
// where that tab lies (window-local) every frame it draws the tab.
void DrawTabRename();
void SetTabRenameRect(const ImRect& rect);
const ImRect& TabRenameRect();

class ExitPopUp {
public:
    enum Button { Save = 0, DontSave = 1, Cancel = 2 };

    // The window's first close request: the question takes focus 1000 "Exit".
    static void Open(AppCore::WindowBase& window);

    // Draws the question while the window's close state is 1 or 2 (2 flashes
    // its outline for 300 ms) and follows a pack job that "Save" started.
    void Draw(AppCore::WindowBase& window, glm::vec2 display);
    void Answer(AppCore::WindowBase& window, Button button);
    // After "Save" packed a never-saved project: quits once the job has
    // written the archive; a failed pack puts the question back with its error.
    void FollowPackJob(AppCore::WindowBase& window);

    // Ends the program as a quit does, without asking: the run status says
    // it ended cleanly, the project is let go of (its panes written to its
    // folder) and the scratch folders are removed. A quit signal ends this way too.
    static void ShutDown(AppCore::WindowBase& window);

    bool waitingForPack = false;
    // The last failure shown under the question ("" none).
    std::string error;
};

} // namespace Blocks
