// The form builders: construction, binding, numbering and ownership transfer.
#include "ui/forms/UIFormBuilders.h"

#include <charconv>
#include <cstdint>
#include <memory>

namespace UILib {

namespace {

// Numbers a new item, optionally puts it on the wheel list, and hands it to the form.
template <class T>
T* Append(UIForm& form, std::unique_ptr<T> item, bool wheel = false)
{
    // The size before the push is the new item's position: the first item gets 0, and a form
    // already holding three gives 3. The wheel entry below stores this same number.
    item->index = int32_t(form.items.size());
    // Room is made before anything is recorded, so the later push cannot fail on allocation. If
    // this line or the wheel push throws, the item list is unchanged and the unique_ptr still
    // deletes the item.
    form.items.reserve(form.items.size() + 1);
    if (wheel)
        form.wheelItems.push_back(item->index);
    // The list takes the raw pointer while the unique_ptr still holds the item; ownership is given
    // up only on the next line, once the form can reach it.
    form.items.push_back(item.get());
    return item.release();
}

// Everything after wheel goes to the constructor of T. Perfect forwarding matters here: a caller's
// bool& or std::string& arrives as a reference to the caller's own variable, while strings passed
// with std::move are moved on instead of copied.
template <class T, class... Args>
T* Make(UIForm& form, bool wheel, Args&&... args)
{
    return Append(form, std::make_unique<T>(std::forward<Args>(args)...), wheel);
}

// Tests bit 0 just as the form's layout does, so directions 1 and 3 both count as side by side,
// and 0 and 2 as stacked.
bool SideBySide(const UIForm& form) { return (form.direction & 1) != 0; }

// Writes the width text in a side-by-side form and the height text in a stacked one, leaving the
// other axis alone. The direction is read now, so a later change of form.direction does not move
// the text to the other axis.
void SetFlowSize(const UIForm& form, UIFormItem& item, std::string text)
{
    (SideBySide(form) ? item.widthText : item.heightText) = std::move(text);
}

// Puts an item at a clamped position, keeping the wheel list and the later items' indices on their items.
template <class T>
T* Insert(UIForm& form, int position, std::unique_ptr<T> item)
{
    // Any position outside 0..count becomes count, which appends: in a form of four items both -1
    // and 9 give 4.
    const int count = int(form.items.size());
    const int at = position >= 0 && position <= count ? position : count;
    // Reserving first means a failed allocation happens before any wheel entry or item index has
    // been shifted.
    form.items.reserve(form.items.size() + 1);
    // Wheel entries are item positions, so those at or behind the gap move up by one. Inserting at
    // 2 turns the entries 1 and 3 into 1 and 4. The new item itself is not entered here; a caller
    // that wants it on the list adds it afterwards.
    for (int32_t& w : form.wheelItems)
        if (w >= at)
            ++w;
    item->index = at;
    form.items.insert(form.items.begin() + at, item.get());
    // Renumbering starts one past the new item, which already has its index. When appending, the
    // loop has nothing to do.
    for (size_t k = size_t(at) + 1; k < form.items.size(); ++k)
        form.items[k]->index = int32_t(k);
    return item.release();
}

// Builds the spacer without attaching it, so that AddSpacer and InsertSpacer can share it and
// differ only in passing it to Append or Insert. The form is needed just for its direction.
std::unique_ptr<UIFormSpacer> Spacer(const UIForm& form, std::string size)
{
    auto spacer = std::make_unique<UIFormSpacer>();
    // This test has to come before size is moved from below. With an empty text the weight alone
    // makes the spacer stretch; with a given size the weight keeps its constructed value.
    if (size.empty())
        spacer->fillWeight = 1.0f;
    SetFlowSize(form, *spacer, std::move(size));
    return spacer;
}

// Sets both axes alike, so the form's direction plays no part, unlike SetFlowSize. The cut-off is
// zero: 0 is written as a size, and any negative value clears both texts.
void SetLabeledBoxSize(UIFormCheckBox& box, float size)
{
    box.widthText = box.heightText = size < 0.0f ? std::string() : UIFormSizeText(size);
}

} // namespace

// Fixed notation with six decimals, so 24 becomes 24.000000 and 0 becomes 0.000000. std::to_chars
// ignores the locale, so the decimal separator is a point on every system.
std::string UIFormSizeText(float size)
{
    // The longest finite float takes 47 characters (sign, 39 digits, point and six decimals), so
    // 64 is enough and the error code needs no check. to_chars writes no terminating zero, which
    // is why the string is built from the pointer pair.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, size, std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}

// ---- Static items ----------------------------------------------------------------------------

UIFormText* AddText(UIForm& form, std::string text) { return Make<UIFormText>(form, false, std::move(text)); }

UIFormHeader* AddHeader(UIForm& form, std::string text) { return Make<UIFormHeader>(form, false, std::move(text)); }

UIFormTextAB* AddTextAB(UIForm& form, bool& state, std::string text)
{
    return Make<UIFormTextAB>(form, false, state, std::move(text));
}

// The orientation is chosen once from the form's direction at this moment: 1 in a stacked form,
// where the line runs horizontally, and 0 in a side-by-side one.
UIFormDivider* AddDivider(UIForm& form, float thickness)
{
    auto divider = std::make_unique<UIFormDivider>();
    divider->thickness = thickness;
    divider->orientation = SideBySide(form) ? 0 : 1;
    return Append(form, std::move(divider));
}

UIFormSpacer* AddSpacer(UIForm& form, std::string size) { return Append(form, Spacer(form, std::move(size))); }

// A number always yields a non-empty text, so this overload cannot make a stretching spacer: 0
// gives a fixed size of zero. Pass an empty string to the other overload to fill free space.
UIFormSpacer* AddSpacer(UIForm& form, float size) { return AddSpacer(form, UIFormSizeText(size)); }

UIFormSpacer* InsertSpacer(UIForm& form, int position, std::string size)
{
    return Insert(form, position, Spacer(form, std::move(size)));
}

UIFormSpacer* InsertSpacer(UIForm& form, int position, float size)
{
    return InsertSpacer(form, position, UIFormSizeText(size));
}

// Both size texts come from the caller, so unlike a spacer's they do not depend on the form's
// direction.
UIFormRectangle* AddRectangle(UIForm& form, std::string width, std::string height)
{
    auto r = std::make_unique<UIFormRectangle>();
    r->widthText = std::move(width);
    r->heightText = std::move(height);
    return Append(form, std::move(r));
}

UIFormRectangleDynamicFill* AddRectangleDynamicFill(UIForm& form, int32_t& fill, std::string width,
                                                    std::string height)
{
    auto r = std::make_unique<UIFormRectangleDynamicFill>(fill);
    r->widthText = std::move(width);
    r->heightText = std::move(height);
    return Append(form, std::move(r));
}

UIFormImage* AddImage(UIForm& form, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect)
{
    return Make<UIFormImage>(form, false, std::move(imageName), imageSize, pixelRect);
}

UIFormImage* AddImage(UIForm& form, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect)
{
    return Make<UIFormImage>(form, false, imageIndex, imageSize, pixelRect);
}

UIFormCenteredShape* AddCenteredShape(UIForm& form, bool& clicked, int shape, float sizeFactor, std::string width,
                                      std::string height)
{
    auto s = std::make_unique<UIFormCenteredShape>(clicked, shape, sizeFactor);
    s->widthText = std::move(width);
    s->heightText = std::move(height);
    return Append(form, std::move(s));
}

// ---- Buttons and check boxes -----------------------------------------------------------------

UIFormButton* AddButton(UIForm& form, bool& clicked) { return Make<UIFormButton>(form, false, clicked); }

UIFormTextButton* AddTextButton(UIForm& form, bool& clicked, std::string text)
{
    return Make<UIFormTextButton>(form, false, clicked, std::move(text));
}

UIFormSelTextButton* AddSelTextButton(UIForm& form, bool& clicked, std::string text)
{
    return Make<UIFormSelTextButton>(form, false, clicked, std::move(text));
}

UIFormImageButton* AddImageButton(UIForm& form, bool& clicked, std::string imageName, glm::vec2 imageSize,
                                  glm::vec4 pixelRect)
{
    return Make<UIFormImageButton>(form, false, clicked, std::move(imageName), imageSize, pixelRect);
}

UIFormImageButton* AddImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                  glm::vec4 pixelRect)
{
    return Make<UIFormImageButton>(form, false, clicked, imageIndex, imageSize, pixelRect);
}

UIFormSelImageButton* AddSelImageButton(UIForm& form, bool& clicked, std::string imageName, glm::vec2 imageSize,
                                        glm::vec4 pixelRect)
{
    return Make<UIFormSelImageButton>(form, false, clicked, std::move(imageName), imageSize, pixelRect);
}

UIFormSelImageButton* AddSelImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                        glm::vec4 pixelRect)
{
    return Make<UIFormSelImageButton>(form, false, clicked, imageIndex, imageSize, pixelRect);
}

// The labels are passed on as the caller's own vector, not moved from, so they belong to the bound
// variables along with selection and changed.
UIFormToggleButtons* AddToggleButtons(UIForm& form, int32_t& selection, bool& changed,
                                      std::vector<std::string>& labels)
{
    return Make<UIFormToggleButtons>(form, false, selection, changed, labels);
}

UIFormCheckBox* AddCheckBox(UIForm& form, bool& checked, float size)
{
    auto box = std::make_unique<UIFormCheckBox>(checked);
    // At -1 or below the size texts stay as the constructor left them. A size of 20 in a stacked
    // form sets only the height text, to 20.000000.
    if (size > -1.0f)
        SetFlowSize(form, *box, UIFormSizeText(size));
    return Append(form, std::move(box));
}

// ---- Collapsers ------------------------------------------------------------------------------

UIFormCollapserButton* AddCollapserButton(UIForm& form, float width, float height)
{
    // The form's own updateRequested serves as the changed flag, so raising it makes the next
    // UpdateDim lay out again even at an unchanged size. The flag lives in the form that owns the
    // button, so the reference stays valid as long as the button does. It is the flag of the form
    // passed in, not of a form around it.
    return AddCollapserButton(form, width, height, form.updateRequested);
}

UIFormCollapserButton* AddCollapserButton(UIForm& form, float width, float height, bool& changed)
{
    return Make<UIFormCollapserButton>(form, false, glm::vec2{width, height}, changed);
}

UIFormCollapserCheckBox* AddCollapserCheckBox(UIForm& form, bool& checked, bool& changed, float size)
{
    auto box = std::make_unique<UIFormCollapserCheckBox>(checked, changed);
    if (size > -1.0f)
        SetFlowSize(form, *box, UIFormSizeText(size));
    return Append(form, std::move(box));
}

// ---- Containers ------------------------------------------------------------------------------

UIFormButtonRow* AddButtonRow(UIForm& form) { return Make<UIFormButtonRow>(form, true); }

// Goes on the wheel list, as AddButtonRow does, so the row is offered the wheel before the form
// scrolls itself. The button grid below is not entered.
UIFormSelButtonRow* AddSelButtonRow(UIForm& form, int32_t& selection)
{
    return Make<UIFormSelButtonRow>(form, true, selection);
}

UIFormSelButtonGrid* AddSelButtonGrid(UIForm& form, int32_t& selection, int rows, int columns)
{
    return Make<UIFormSelButtonGrid>(form, false, selection, rows, columns);
}

UIForm* InsertForm(UIForm& form, int position, int direction)
{
    // The position is clamped here as well as in Insert, because the constructor and the wheel
    // entry need the final number too. Insert then finds it in range and keeps it.
    const int count = int(form.items.size());
    const int at = position >= 0 && position <= count ? position : count;
    auto nested = std::make_unique<UIForm>(std::string(), direction, at);
    // Must be cleared, since a new form counts as a root: it would read keys and the wheel and
    // draw overlays itself, alongside the real root.
    nested->isRoot = false;
    UIForm* added = Insert(form, at, std::move(nested));
    // Must follow Insert, which shifts every entry at or behind the position; entered earlier,
    // this one would end up pointing at the next item. Inserting at 2 with entries 1 and 2 gives 1
    // and 3, then 1, 3 and 2, so the list is not sorted.
    form.wheelItems.push_back(at);
    return added;
}

// ---- Inputs ----------------------------------------------------------------------------------

UIFormComboBox* AddComboBox(UIForm& form, std::string name, std::vector<std::string>& options)
{
    // Shared by every form of the program; wraps after the largest value.
    static uint32_t comboIndex = 0;
    // The reset comes before use, so the largest value never appears in a name: after
    // UIFormCombo_4294967294 the next generated name is UIFormCombo_0.
    if (comboIndex == 0xFFFFFFFFu)
        comboIndex = 0;
    // Only unnamed boxes advance the counter; a caller's name is taken unchanged and uses up no
    // number.
    if (name.empty())
        name = "UIFormCombo_" + std::to_string(comboIndex++);
    return Make<UIFormComboBox>(form, false, std::move(name), options);
}

UIFormTextInput* AddTextInput(UIForm& form, std::string& text) { return Make<UIFormTextInput>(form, false, text); }

// Entered on the wheel list, so the paragraph is offered the wheel before the form scrolls. The
// text map input does the same, while the plain text and date inputs do not.
UIFormParagraphInput* AddParagraphInput(UIForm& form, const std::string& text, bool readOnly, UITextWrap wrap)
{
    return Make<UIFormParagraphInput>(form, true, text, readOnly, wrap);
}

UIFormTextMapInput* AddTextMapInput(UIForm& form, std::string& text, UITextMap::ModeType mode)
{
    return Make<UIFormTextMapInput>(form, true, text, mode);
}

UIFormDateInput* AddDateInput(UIForm& form, std::string& text, bool withTime)
{
    return Make<UIFormDateInput>(form, false, text, withTime);
}

UIFormSlider* AddSlider(UIForm& form, float& value, bool& disabled, bool& changed, glm::vec2 range)
{
    return Make<UIFormSlider>(form, false, value, disabled, changed, range);
}

// The three times are taken by value, so changing the caller's variables afterwards has no effect
// on the timeline.
UIFormAnimationTimeline* AddAnimationTimeline(UIForm& form, double start, double end, double current)
{
    return Make<UIFormAnimationTimeline>(form, false, start, end, current);
}

// ---- Labeled items ---------------------------------------------------------------------------

UIFormLabeledText* AddLabeledText(UIForm& form, std::string value, std::string label)
{
    // The order flips here: the builder takes value then label, the constructor label first. Both
    // are strings, so swapping them would compile without complaint and show them in each other's
    // place.
    return Make<UIFormLabeledText>(form, false, std::move(label), std::move(value));
}

UIFormLabeledTextInput* AddLabeledTextInput(UIForm& form, std::string& text, std::string label)
{
    return Make<UIFormLabeledTextInput>(form, false, std::move(label), text);
}

UIFormLabeledTextMapInput* AddLabeledTextMapInput(UIForm& form, std::string& text, UITextMap::ModeType mode,
                                                  std::string label)
{
    // On the wheel list like its unlabeled counterpart; the entry names the labeled wrapper, since
    // that is the form's item.
    return Make<UIFormLabeledTextMapInput>(form, true, std::move(label), text, mode);
}

UIFormLabeledDateInput* AddLabeledDateInput(UIForm& form, std::string& text, std::string label, bool withTime)
{
    return Make<UIFormLabeledDateInput>(form, false, std::move(label), text, withTime);
}

UIFormLabeledButton* AddLabeledButton(UIForm& form, bool& clicked, std::string label)
{
    return Make<UIFormLabeledButton>(form, false, std::move(label), clicked);
}

UIFormLabeledImage* AddLabeledImage(UIForm& form, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect,
                                    std::string label)
{
    return Make<UIFormLabeledImage>(form, false, std::move(label), std::move(imageName), imageSize, pixelRect);
}

UIFormLabeledImage* AddLabeledImage(UIForm& form, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect,
                                    std::string label)
{
    return Make<UIFormLabeledImage>(form, false, std::move(label), imageIndex, imageSize, pixelRect);
}

UIFormLabeledImageButton* AddLabeledImageButton(UIForm& form, bool& clicked, std::string imageName,
                                                glm::vec2 imageSize, glm::vec4 pixelRect, std::string label)
{
    return Make<UIFormLabeledImageButton>(form, false, std::move(label), clicked, std::move(imageName), imageSize,
                                          pixelRect);
}

UIFormLabeledImageButton* AddLabeledImageButton(UIForm& form, bool& clicked, int imageIndex, glm::vec2 imageSize,
                                                glm::vec4 pixelRect, std::string label)
{
    return Make<UIFormLabeledImageButton>(form, false, std::move(label), clicked, imageIndex, imageSize, pixelRect);
}

UIFormLabeledSelImageButton* AddLabeledSelImageButton(UIForm& form, bool& clicked, std::string imageName,
                                                      glm::vec2 imageSize, glm::vec4 pixelRect, std::string label)
{
    return Make<UIFormLabeledSelImageButton>(form, false, std::move(label), clicked, std::move(imageName),
                                             imageSize, pixelRect);
}

UIFormLabeledSelImageButton* AddLabeledSelImageButton(UIForm& form, bool& clicked, int imageIndex,
                                                      glm::vec2 imageSize, glm::vec4 pixelRect, std::string label)
{
    return Make<UIFormLabeledSelImageButton>(form, false, std::move(label), clicked, imageIndex, imageSize,
                                             pixelRect);
}

UIFormLabeledTextButton* AddLabeledTextButton(UIForm& form, bool& clicked, std::string text, std::string label)
{
    // Two strings again: text is the button's own caption and goes last, label goes first.
    return Make<UIFormLabeledTextButton>(form, false, std::move(label), clicked, std::move(text));
}

UIFormLabeledCollapserButton* AddLabeledCollapserButton(UIForm& form, float width, float height, bool& changed,
                                                        std::string label)
{
    return Make<UIFormLabeledCollapserButton>(form, false, std::move(label), glm::vec2{width, height}, changed);
}

UIFormLabeledCollapserButton* AddLabeledCollapserButton(UIForm& form, float width, float height, std::string label)
{
    // Same arrangement as the unlabeled collapser button: the form's update request stands in for
    // a caller's flag.
    return AddLabeledCollapserButton(form, width, height, form.updateRequested, std::move(label));
}

UIFormLabeledComboBox* AddLabeledComboBox(UIForm& form, std::string name, std::vector<std::string>& options,
                                          std::string label)
{
    // Bypasses the name generation of AddComboBox and leaves its counter untouched, so a caller
    // wanting a distinct name has to supply one.
    return Make<UIFormLabeledComboBox>(form, false, std::move(label), std::move(name), options);
}

UIFormLabeledCheckBox* AddLabeledCheckBox(UIForm& form, bool& checked, float size, std::string label)
{
    auto labeled = std::make_unique<UIFormLabeledCheckBox>(std::move(label), checked);
    // The size goes to the inner box, not to the wrapper, whose own size texts stay as
    // constructed.
    SetLabeledBoxSize(labeled->inner, size);
    return Append(form, std::move(labeled));
}

UIFormLabeledCollapserCheckBox* AddLabeledCollapserCheckBox(UIForm& form, bool& checked, bool& changed, float size,
                                                            std::string label)
{
    auto labeled = std::make_unique<UIFormLabeledCollapserCheckBox>(std::move(label), checked, changed);
    SetLabeledBoxSize(labeled->inner, size);
    return Append(form, std::move(labeled));
}

UIFormLabeledSlider* AddLabeledSlider(UIForm& form, float& value, bool& disabled, bool& changed, glm::vec2 range)
{
    auto labeled = std::make_unique<UIFormLabeledSlider>(value, disabled, changed, range);
    // The weight is set on the slider inside the wrapper, not on the wrapper that the form lays
    // out.
    labeled->slider.fillWeight = 1.0f;
    return Append(form, std::move(labeled));
}

// The item must not be null, as its index is written at once. That 1 is not a position in the
// form; the wrapper gets the form position from Append. The wrapper is put on the wheel list
// whatever kind of item it holds.
UIFormLabeledItem* AddCustomLabeledItem(UIForm& form, std::string label, UIFormItem* item)
{
    item->index = 1;
    return Make<UIFormLabeledItem>(form, true, std::move(label), item);
}

} // namespace UILib
