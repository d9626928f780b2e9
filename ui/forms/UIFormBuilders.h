// Builders that fill a form: each appends (or inserts) one item, binds the
// caller's variables, numbers it, hands it to the form and returns it so
// the page can set further fields. The caller never deletes what they return;
// every bound variable must outlive the form.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormDate.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace UILib {

// ---- Static items ----------------------------------------------------------------------------
UIFormText* AddText(UIForm& form, std::string text);
UIFormHeader* AddHeader(UIForm& form, std::string text);
UIFormTextAB* AddTextAB(UIForm& form, bool& state, std::string text);
// A line across the form's flow: horizontal in a form stacking its items.
UIFormDivider* AddDivider(UIForm& form, float thickness);
// size is the flow-axis size text; an empty one takes a share of the free space.
UIFormSpacer* AddSpacer(UIForm& form, std::string size);
UIFormSpacer* AddSpacer(UIForm& form, float size);
// Positions outside 0..count append.
UIFormSpacer* InsertSpacer(UIForm& form, int position, std::string size);
UIFormSpacer* InsertSpacer(UIForm& form, int position, float size);
UIFormRectangle* AddRectangle(UIForm& form, std::string width, std::string height);
UIFormRectangleDynamicFill* AddRectangleDynamicFill(UIForm& form, int32_t& fill, std::string width,
                                                    std::string height);
UIFormImage* AddImage(UIForm& form, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
UIFormImage* AddImage(UIForm& form, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
UIFormCenteredShape* AddCenteredShape(UIForm& form, bool& clicked, int shape, float sizeFactor, std::string width,
                                      std::string height);

// ---- Buttons and check boxes -----------------------------------------------------------------
UIFormButton* AddButton(UIForm& form, bool& clicked);
UIFormTextButton* AddTextButton(UIForm& form, bool& clicked, std::string text);
UIFormSelTextButton* AddSelTextButton(UIForm& form, bool& clicked, std::string text);
UIFormImageButton* AddImageButton(UIForm& form, bool& clicked, std::string imageName, glm::vec2 imageSize,
                                  glm::vec4 pixelRect);
UIFormImageButton* AddImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                  glm::vec4 pixelRect);
UIFormSelImageButton* AddSelImageButton(UIForm& form, bool& clicked, std::string imageName, glm::vec2 imageSize,
                                        glm::vec4 pixelRect);
UIFormSelImageButton* AddSelImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                        glm::vec4 pixelRect);
UIFormToggleButtons* AddToggleButtons(UIForm& form, int32_t& selection, bool& changed,
                                      std::vector<std::string>& labels);
// size > -1 becomes the flow-axis size text.
UIFormCheckBox* AddCheckBox(UIForm& form, bool& checked, float size);

// ---- Collapsers ------------------------------------------------------------------------------
// Without a caller's bool a collapser raises the form's update request.
UIFormCollapserButton* AddCollapserButton(UIForm& form, float width, float height);
UIFormCollapserButton* AddCollapserButton(UIForm& form, float width, float height, bool& changed);
UIFormCollapserCheckBox* AddCollapserCheckBox(UIForm& form, bool& checked, bool& changed, float size);

// ---- Containers ------------------------------------------------------------------------------
UIFormButtonRow* AddButtonRow(UIForm& form);
UIFormSelButtonRow* AddSelButtonRow(UIForm& form, int32_t& selection);
UIFormSelButtonGrid* AddSelButtonGrid(UIForm& form, int32_t& selection, int rows, int columns);
// A nested form that keeps scrollable, inserted at a clamped position.
UIForm* InsertForm(UIForm& form, int position, int direction);

// ---- Inputs ----------------------------------------------------------------------------------
UIFormTextInput* AddTextInput(UIForm& form, std::string& text);
// The paragraph copies text; the text-map input binds it.
UIFormParagraphInput* AddParagraphInput(UIForm& form, const std::string& text, bool readOnly, UITextWrap wrap);
UIFormTextMapInput* AddTextMapInput(UIForm& form, std::string& text, UITextMap::ModeType mode);
UIFormDateInput* AddDateInput(UIForm& form, std::string& text, bool withTime);
// An empty name gets a unique one, "UIFormCombo_" and a counter shared by all forms.
UIFormComboBox* AddComboBox(UIForm& form, std::string name, std::vector<std::string>& options);
UIFormSlider* AddSlider(UIForm& form, float& value, bool& disabled, bool& changed, glm::vec2 range);
UIFormAnimationTimeline* AddAnimationTimeline(UIForm& form, double start, double end, double current);

// ---- Labeled items (the label text is the last argument) -------------------------------------
UIFormLabeledText* AddLabeledText(UIForm& form, std::string value, std::string label);
UIFormLabeledTextInput* AddLabeledTextInput(UIForm& form, std::string& text, std::string label);
UIFormLabeledTextMapInput* AddLabeledTextMapInput(UIForm& form, std::string& text, UITextMap::ModeType mode,
                                                  std::string label);
UIFormLabeledDateInput* AddLabeledDateInput(UIForm& form, std::string& text, std::string label, bool withTime);
UIFormLabeledButton* AddLabeledButton(UIForm& form, bool& clicked, std::string label);
UIFormLabeledImage* AddLabeledImage(UIForm& form, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect,
                                    std::string label);
UIFormLabeledImage* AddLabeledImage(UIForm& form, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect,
                                    std::string label);
UIFormLabeledImageButton* AddLabeledImageButton(UIForm& form, bool& clicked, std::string imageName,
                                                glm::vec2 imageSize, glm::vec4 pixelRect, std::string label);
UIFormLabeledImageButton* AddLabeledImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                                glm::vec4 pixelRect, std::string label);
UIFormLabeledSelImageButton* AddLabeledSelImageButton(UIForm& form, bool& clicked, std::string imageName,
                                                      glm::vec2 imageSize, glm::vec4 pixelRect, std::string label);
UIFormLabeledSelImageButton* AddLabeledSelImageButton(UIForm& form, bool& clicked, int imageIndex,
                                                      glm::vec2 imageSize, glm::vec4 pixelRect, std::string label);
UIFormLabeledTextButton* AddLabeledTextButton(UIForm& form, bool& clicked, std::string text, std::string label);
UIFormLabeledCollapserButton* AddLabeledCollapserButton(UIForm& form, float width, float height, bool& changed,
                                                        std::string label);
UIFormLabeledCollapserButton* AddLabeledCollapserButton(UIForm& form, float width, float height, std::string label);
// The name is used as given, even empty.
UIFormLabeledComboBox* AddLabeledComboBox(UIForm& form, std::string name, std::vector<std::string>& options,
                                          std::string label);
// size < 0 leaves the box's size texts empty; otherwise both get it.
UIFormLabeledCheckBox* AddLabeledCheckBox(UIForm& form, bool& checked, float size, std::string label);
UIFormLabeledCollapserCheckBox* AddLabeledCollapserCheckBox(UIForm& form, bool& checked, bool& changed, float size,
                                                            std::string label);
UIFormLabeledSlider* AddLabeledSlider(UIForm& form, float& value, bool& disabled, bool& changed, glm::vec2 range);
// Wraps a caller's item (deleted with the wrapper only when of kind 47).
UIFormLabeledItem* AddCustomLabeledItem(UIForm& form, std::string label, UIFormItem* item);

// The "%f" text of a pixel size, as size texts from numbers are written.
std::string UIFormSizeText(float size);

} // namespace UILib
