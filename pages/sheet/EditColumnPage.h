// The "Edit Column" page: renames a data sheet's column and changes its type
// (and a text column's width). OK hands the change to the sheet's pane as a
// worker job under the busy pop-up; an unchanged OK closes without a job.
#pragma once

#include <string>
#include <vector>

namespace UILib {
class UIFormComboBox;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class PropertyPage;

// The size a finished "New Size:" edit leaves: the first 5 characters read
// as a whole number (leading blanks and a sign allowed, trailing characters
// ignored), at most 65535. A text that starts with no whole number, or a
// size below 1, keeps the previous size.
std::string ClampColumnSizeText(const std::string& text, const std::string& previous);

// Shown beside OK: a change made here is not an undo step.
inline constexpr const char* kEcNoUndoNote = "This change cannot be undone.";

struct EditColumnPPGData {
    std::string NewName;
    std::string NewSize;
    std::string TextSize;
    // The last size the input accepted, restored when an edit is refused.
    std::string AcceptedSize;
    UILib::UIFormTextInput* SizeInput = nullptr;
    bool SizeInputExited = false;
    // The offered types; a column of a type not offered gets its own type
    // appended, so that opening and pressing OK converts nothing.
    std::vector<int> TypeIds{2, 3, 4, 5, 6, 8, 9, 20};
    std::vector<std::string> TypeNames;
    UILib::UIFormComboBox* TypeCombo = nullptr;
    int LastTypeIndex = 0;
    int CurrentSize = 0;
    bool OkPressed = false;
    bool CancelPressed = false;

    EditColumnPPGData();
    bool ExitSizeInputFocus(bool);
    // The selected type id (the first offered when nothing is selected).
    int SelectedType() const;
    // Locks the size input for a fixed-width type and shows its width, or
    // unlocks it showing the text size for TEXT.
    void ApplySelectedType();
};

void OpenEditColumnPPG(const std::string& sheet, int column);
void InitEditColumnPPG(PropertyPage& page);
void DrawEditColumnPPG(PropertyPage& page, float width, float height);
int UpdateEditColumnPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitEditColumnPPG(PropertyPage& page);

} // namespace Blocks
