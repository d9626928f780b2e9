// Drop-down selectors kept by name in the UI context's registry: the closed
// box drawn in place, its item list (or check list) drawn later by the
// overlay, and the one open list of the whole program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/UIComboBox.h"

namespace UILib {

// List modes of the context's comboMode.
enum UIComboListMode : int32_t { UIComboClosed = 0, UIComboOverlay = 1, UIComboForm = 2 };

// The registered box of that name, unchanged, or a new one with these values.
UIComboBox* UIAddComboBox(const std::string& name, int selected, int ppgIndex);
// The same, then drawn over rect with items.
UIComboBox* UIAddComboBox(const std::string& name, ImRect rect, const std::vector<std::string>& items, int selected,
                          int ppgIndex);
UIComboBox* UIAddComboBoxScaled(const std::string& name, ImRect rect, const std::vector<std::string>& items,
                                int selected, float scale);
// A check-list box over the caller's states (one per item, kept alive by the caller).
UIComboBox* UIAddComboChecks(const std::string& name, ImRect rect, const std::vector<std::string>& items,
                             int selected, float scale, std::vector<int32_t>* checks);
UIComboBox* UIGetComboBox(const std::string& name);
// Frees the box, closing its list first when open; nothing for an unknown name.
void UIRemoveComboBox(const std::string& name);
// Removes the boxes of property page n and moves those of later pages down by one.
void UIRemovePPGComboBoxes(int n);
// Renumbers the page index of every box through mapping[old index].
void UIUpdateComboBoxPPGIndex(const std::vector<int32_t>& mapping);

void UIComboInitFocus(int mode, UIComboBox* box, ImRect listRect, std::vector<std::string> items);
void UIComboExitFocus();
UIComboBox* UIComboGetFocusHandle();
std::string UIComboGetFocusedName();
// The open list's rectangle with its height scaled; the empty rectangle when closed.
ImRect UIGetComboRect();

// Text on the closed box: the selected item, or for a check list "None
// Selected", "All Selected" or the checked items joined by ", ".
std::string UIComboFaceText(const UIComboBox& box, const std::vector<std::string>& items);

// Presses on the closed box (open, reopen, close) and its face.
void UIDrawComboBox(UIComboBox* box, ImRect rect, const std::vector<std::string>& items);
// The open list; a row press picks it and closes the list. Null box: nothing.
void UIDrawComboItems(UIComboBox* box, ImRect rect, const std::vector<std::string>& items, float& scroll,
                      bool& dragging);
void UIDrawComboChecksItems(UIComboBox* box, ImRect rect, const std::vector<std::string>& items, float& scroll,
                            bool& dragging);
// The open overlay list, drawn once a frame after every pane. A list whose
// box was not drawn since the last call (its sheet or page is gone from the
// screen) is closed instead: it would lie over whatever replaced it.
void UIDrawOverlayComboList();

} // namespace UILib
