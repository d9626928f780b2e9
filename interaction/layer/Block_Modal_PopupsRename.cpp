// The in-place field that covers a sheet tab while its new name is typed.
#include <algorithm>

#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIStatus.h"
#include "ui/text/UITextInput.h"

namespace Blocks {

namespace {

constexpr int kRenameEscape = 256, kRenameEnter = 257, kRenamePadEnter = 335;

ImRect renameTabRect{0.0f, 0.0f, 0.0f, 0.0f};

void CloseTabRename()
{
    UILib::UIInputTextExitFocus(false);
    if (FocusManager* focus = FM())
        focus->RevertToPane(71);
    if (AppCore::ADIO)
        AppCore::ADIO->TabRenameText.clear();
    if (TabManager* tabs = TM())
        tabs->renameTypedText.clear();
}

// Tab names hold no spaces: a typed name that had some is said, on the
// status line and in the log, under the name it got.
void SaySpacesReplaced(const std::string& typed, const std::string& named)
{
    const std::string text = "Tab names hold no spaces: \"" + typed + "\" is named \"" + named + "\"";
    Report::Info(text);
    UILib::UISetTimedStatusMessage(text, 6.0, "");
}

void CommitTabRename(const std::string& field)
{
    const std::string typed = field; // the field's own text goes when it closes
    TabManager* tabs = TM();
    SheetManager* sheets = SMGR();
    const std::string oldName = tabs ? tabs->GetActiveTabName() : std::string();
    std::string newName = typed;
    std::replace(newName.begin(), newName.end(), ' ', '_');
    // An unchanged name goes through unchecked: the registry sees a rename to itself.
    if (newName == oldName || (sheets && sheets->SheetNameIsValid(newName))) {
        if (sheets)
            sheets->RenameSheet(oldName, newName);
        CloseTabRename();
        if (newName != typed && newName != oldName)
            SaySpacesReplaced(typed, newName);
        return;
    }
    // The field stays open under the error box; its OK comes back here and
    // the input restarts holding the rejected name.
    UILib::UIInputTextExitFocus(false);
    AppCore::ADIO->TabRenameText = newName;
    AppCore::ADIO->ErrorTitle = "Tab Name Error";
    AppCore::ADIO->ErrorText = "Tab Name is not valid! " + newName + " Please use a different name.";
    if (FocusManager* focus = FM())
        focus->SetFocus(28, "RenameTabError");
}

} // namespace

void SetTabRenameRect(const ImRect& rect) { renameTabRect = rect; }

const ImRect& TabRenameRect() { return renameTabRect; }

void DrawTabRename()
{
    FocusManager* focus = FM();
    if (!focus || !AppCore::ADIO)
        return;
    const ImRect r(renameTabRect.Min.x - 1.0f, renameTabRect.Min.y + 1.5f, renameTabRect.Max.x + 1.0f,
                   renameTabRect.Max.y - 1.5f);
    UILib::UITextInputState& input = UILib::UILibCTX->textInput;
    if (focus->GetFocusFrameCount() == 1) {
        UILib::UIInputTextInitFocus(&AppCore::ADIO->TabRenameText, r, 0, 0x000000, UILib::UIInputTextKind,
                                    "TabRename", nullptr, nullptr, nullptr);
        // All of the old name is selected, so typing replaces it.
        input.inputCaret = 0;
        input.inputSelEnd = int(input.inputText.size());
    } else {
        input.inputRect = r;
    }
    // Hides the tab's own label under the typed text.
    UILib::UIAddRect(r.Min.x - 1, r.Min.y - 1, r.GetWidth() + 2, r.GetHeight() + 2, 0xFFFFFF, true, 0.0f);

    const bool editing = UILib::UIInputTextGetFocusHandle() == &AppCore::ADIO->TabRenameText;
    const UILib::InputStateData& in = *UILib::UILibIS;
    if (in.keyState == UILib::UIEdgeDown) {
        if (in.key == kRenameEscape) {
            CloseTabRename();
            return;
        }
        if (in.key == kRenameEnter || in.key == kRenamePadEnter) {
            CommitTabRename(editing ? input.inputText : AppCore::ADIO->TabRenameText);
            return;
        }
    } else if (!UILib::VecInBB(UILib::GetGlobalMousePos(), UILib::GetGlobalBB(r.Min.x, r.Min.y, r.GetWidth(),
                                                                              r.GetHeight())) &&
               (UILib::DragStart() || UILib::RightDragStart())) {
        CloseTabRename();
        return;
    }
    if (!editing)
        return;
    // The overlay does not draw the active single-line input yet: the field
    // edits and draws its own text.
    UILib::UIDrawTextInput();
    if (TabManager* tabs = TM())
        tabs->renameTypedText = input.inputText;
}

} // namespace Blocks
