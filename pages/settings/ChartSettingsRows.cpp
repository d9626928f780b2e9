/*
 * Appends styled rows to a settings form and files them under collapsers. Rows go into the form
 * first; Into then hands those added since the mark to the given collapsers and moves the mark on,
 * so a batch must be filed before the next one starts.
 */
#include "pages/settings/ChartSettingsRows.h"

#include <algorithm>

#include "interaction/layer/Block_ZoomManager.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

ChartSettingsRows::ChartSettingsRows(UILib::UIForm& form) : form(form), mark(form.items.size()) {}

void ChartSettingsRows::Spacer() { UILib::AddSpacer(form, 9.0f); }

// With three items at construction and two appended since, items 3 and 4 go to each collapser that
// is not null and the mark becomes 5.
void ChartSettingsRows::Into(std::initializer_list<UILib::UIFormCollapser*> collapsers)
{
    for (size_t i = mark; i < form.items.size(); ++i)
        for (UILib::UIFormCollapser* collapser : collapsers)
            if (collapser)
                collapser->AddItem(form.items[i]);
    mark = form.items.size();
}

// Moves the mark past the pending rows, so a later Into leaves them out.
void ChartSettingsRows::Skip() { mark = form.items.size(); }

UILib::UIFormLabeledCollapserCheckBox* AddChartSettingsSwitch(UILib::UIForm& form, bool& flag,
                                                              const std::string& label)
{
    UILib::UIFormLabeledCollapserCheckBox* box =
        UILib::AddLabeledCollapserCheckBox(form, flag, form.updateRequested, 16.0f, label);
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->inner.marginRightText = "10";
    box->marginLeftText = box->marginRightText = kChartSettingsRowMargin;
    return box;
}

UILib::UIComboBox* AddChartSettingsCombo(UILib::UIForm& form, const std::string& name,
                                         std::vector<std::string>& options, const std::string& label, int selected)
{
    UILib::UIFormLabeledComboBox* combo = UILib::AddLabeledComboBox(form, name, options, label);
    combo->marginLeftText = combo->marginRightText = kChartSettingsRowMargin;
    combo->heightText = "20";
    combo->label.widthText = "125";
    combo->label.align = {0.0f, 0.5f};
    combo->inner.widthText = "120";
    // Keeps the choice within the list: 7 with three options becomes 2, and an empty list gives 0.
    combo->inner.box.selected = std::clamp(selected, 0, std::max(0, int(options.size()) - 1));
    return &combo->inner.box;
}

UILib::UIFormHeader* AddChartSettingsTitle(UILib::UIForm& form, const std::string& text)
{
    UILib::UIFormHeader* header = UILib::AddHeader(form, text);
    header->format.fontIndex = GetGeneralFont("headerS");
    header->align = {0.0f, 0.45f};
    header->marginLeftText = header->marginRightText = kChartSettingsRowMargin;
    return header;
}

// An unnamed series at index 0 is titled Series1.
std::string ChartSettingsSeriesTitle(const std::string& name, size_t index)
{
    return name.empty() ? "Series" + std::to_string(index + 1) : name;
}

} // namespace Blocks
