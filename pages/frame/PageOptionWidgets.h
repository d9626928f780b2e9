// Page widgets that bind rows of image buttons and groups of combo boxes to a
// model: a set of image buttons of which one is selected, a set whose
// buttons toggle on their own, and the data-label options of a chart (which
// text each label line shows, the separators, the swap and the orientation).
// Like the other page widgets they add their items to a page form while the
// page builds it and are checked every frame after the form was drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIForm;
class UIFormComboBox;
class UIFormSelImageButton;
}

namespace Blocks {

// The buttons and their click flags; copies share the flags, which live
// until the last copy goes.
class ImageButtonSet {
public:
    std::vector<UILib::UIFormSelImageButton*> buttons;
    std::vector<std::shared_ptr<bool>> clickFlags;

    UILib::UIFormSelImageButton* AddButton(UILib::UIForm& form, int texture, glm::vec2 textureSize, glm::vec4 region);
    UILib::UIFormSelImageButton* AddButton(UILib::UIForm& form, std::string textureName, glm::vec2 textureSize,
                                           glm::vec4 region);

protected:
    UILib::UIFormSelImageButton* Adopt(UILib::UIFormSelImageButton* button, std::shared_ptr<bool> flag);
    static void Show(UILib::UIFormSelImageButton& button, bool selected);
};

// Exactly one button selected.
class SingleSelImageButtonSet : public ImageButtonSet {
public:
    int selected = 0; // negative for none

    // A click moves the selection (changed true) or re-selects the selected
    // button (changed false); true in both cases.
    bool CheckEvents(PropertyPage& page, bool& changed);
    // Indexes outside the buttons change nothing.
    void ChangeSelectedIndex(int index);
};

// Buttons that toggle independently; the caller reads their selected states.
class MultiSelImageButtonSet : public ImageButtonSet {
public:
    int lastChanged = -1;

    // True when a button was clicked; lastChanged holds the last one.
    bool CheckEvents(PropertyPage& page, bool& changed);
};

// A labelled combo box of options: label on the left, 125 wide, box 120,
// side margins 15, showing selection.
UILib::UIFormComboBox* AddOptionCombo(UILib::UIForm& form, std::string name, std::vector<std::string>& options,
                                      std::string label, int selection);

// The data-label options of a chart. The combo boxes read their option
// lists from this object, so it stays where it was made.
class TextLabelOptionsData {
public:
    std::vector<std::string> textKinds;
    std::vector<UILib::UIFormComboBox*> primaryCombos, secondaryCombos;
    std::vector<int> primaryShown, secondaryShown;
    bool reverseShown = false;
    std::vector<std::string> separators;
    UILib::UIFormComboBox* primarySepCombo = nullptr;
    UILib::UIFormComboBox* secondSepCombo = nullptr;
    int primarySepShown = 0, secondSepShown = 0;
    std::vector<int*> primaryTargets, secondaryTargets;
    int* primarySep = nullptr;
    int* secondSep = nullptr;
    bool* reverse = nullptr;
    std::vector<std::string> orientations;
    UILib::UIFormComboBox* orientationCombo = nullptr;
    int orientationShown = 0;
    int* orientation = nullptr;

    explicit TextLabelOptionsData(const std::vector<std::string>& kinds);
    TextLabelOptionsData(const TextLabelOptionsData&) = delete;
    TextLabelOptionsData& operator=(const TextLabelOptionsData&) = delete;

    void MakeOptions(UILib::UIForm& form, const std::string& prefix, const std::vector<std::string>& kinds,
                     std::vector<int*> primary, int* primarySeparator, std::vector<int*> secondary,
                     int* secondSeparator, bool& reverseFlag);
    // Does nothing without a target.
    void MakeOrientationCombo(UILib::UIForm& form, const std::string& prefix, const std::vector<std::string>& options,
                              int* target);
    // Takes over the first selection that differs from what was seen last
    // (one per frame) and writes it to its target.
    bool CheckEvents(PropertyPage& page, bool& changed);
};

} // namespace Blocks
