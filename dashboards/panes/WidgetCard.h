// The card of a widget pane: the widget settings read from the pane's content
// stream and the one control they describe (search box, image button,
// slider, combo box or date range), with the row layout the controls share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/WidgetData.h"

class WidgetCard;

// The base of every widget kind: the settings it reads and the row layout
// (label at the left, the control in the rest) of its last draw.
class WidgetObj {
public:
    explicit WidgetObj(WidgetCard& card);
    virtual ~WidgetObj() = default;
    WidgetObj(const WidgetObj&) = delete;
    WidgetObj& operator=(const WidgetObj&) = delete;

    // Reads the card's settings. full also sets the value from them (a new
    // widget); otherwise the value the user set is kept, so a rebuild of the
    // dashboard over unchanged or rewritten settings leaves the widget's face
    // and what WIDGET reads as they were.
    virtual void SyncFromWDATA(bool full) {}
    virtual void DrawObj(const ImRect& rect, float scale) {}
    virtual void DrawOverlay() {}
    virtual void UpdateFilters() {}
    virtual int ProcessMessage(const std::string& message, ByteStream* stream) { return 0; }
    // 0 no value, 1 whole number, 2 real number, 3 text (see DPaneCard).
    virtual int32_t GetValue(long& whole, double& real, std::string& text) { return 0; }
    virtual void GetAssets(std::vector<std::string>& files) {}

    // Nothing while the card is not ready; otherwise the mouse is taken, the
    // control drawn and the scale remembered.
    void Draw(const ImRect& rect, float scale);
    // Lays the row out in rect and draws the label.
    void StartDraw(const ImRect& rect, float scale);
    // Whether a click of this weight reaches the widget (always, without a
    // focus manager).
    static bool ClickOK(int weight);

    bool NoColumn = false;
    WidgetCard& Card;
    WidgetData* Data;
    float LastScale = 0.0f;
    float PadX = 0.0f;
    float InnerWidth = 0.0f;
    float InputWidth = 0.0f;
    float RowHeight = 0.0f;
    float Gap = 0.0f;
    float InputX = 0.0f;
    float Top = 0.0f;
    float LabelWidth = 0.0f;
    float CenterX = 0.0f;
    float CenterY = 0.0f;
    int32_t FontIndex = 0;
    float FontScale = 1.0f;
    glm::vec2 MousePos{0.0f, 0.0f};
};

class WidgetCard : public virtual DPaneCard {
public:
    explicit WidgetCard(DPaneNode& node);
    ~WidgetCard() override;
    WidgetCard(const WidgetCard&) = delete;
    WidgetCard& operator=(const WidgetCard&) = delete;

    // The settings as stored and a new widget at their value (an edit of the
    // settings, a new pane).
    void SyncCard(DPaneNode& node) override;
    // The dashboard was read again (a recalculation or a data refresh of what
    // it shows): the card takes the pane's stored settings and what they read
    // (a combo's list) anew and keeps the value the user set. A pane whose
    // widget kind changed gets a new widget, as SyncCard gives it.
    void Refresh(DPaneNode& node);
    void DrawCard(const ImRect& paneRect, float scale) override;
    void DrawOverlay() override;
    bool RenameSheetRefs(DPaneNode& node, const std::string& oldName, const std::string& newName) override;
    bool DeleteSheetRefs(DPaneNode& node, const std::string& name) override;
    int32_t GetValue(long& whole, double& real, std::string& text) override;
    void GetAssets(std::vector<std::string>& files) override;

    void Clear();
    // Compares the widget's value with the one last noted and tells
    // links.valueMoved when it differs. A card's first call compares with
    // the value a card of its pane noted last, if any: a card built anew
    // (an undo, a layout made again from its file) that shows another value
    // than its pane's last is told, so what reads the widget follows the
    // face. Drawing calls it after the control and its edit box had their
    // input, so a drag, a typed value or a pick is told in the frame it
    // happens.
    void NoteValue();
    // The widget kind a type text names, built over this card; null for a
    // text that names none (the comparison is exact).
    std::unique_ptr<WidgetObj> MakeWidget();

    bool Ready = false;
    WidgetData Data;
    std::unique_ptr<WidgetObj> Widget;
    // Saved settings the widget could not use, one line each (the settings
    // themselves are kept as they were); written to the log by SyncCard.
    std::vector<std::string> Errors;

    // What the program installs above the dashboards: valueMoved hears of a
    // widget whose value changed (its dashboard and pane), so the formulas
    // reading it through WIDGET are computed again.
    struct Links {
        std::function<void(const std::string& dashboard, const std::string& pane)> valueMoved;
    };
    static Links links;
    // The values the panes' cards last noted are forgotten (a project
    // closes): a card of a pane of that name in the next one starts anew.
    static void ForgetNotedValues();

    // A value as GetValue gives it.
    struct NotedValue {
        int32_t kind = 0;
        long whole = 0;
        double real = 0.0;
        std::string text;
        bool operator==(const NotedValue&) const = default;
    };

private:
    std::string m_paneName;
    std::optional<NotedValue> m_noted;

    void LogErrors(const DPaneNode& node) const;
    // Rewrites the references of the stored settings; rename when newName is given.
    bool UpdateSheetRefs(DPaneNode& node, const std::string& name, const std::string* newName);
};

// Shared helpers of the widget kinds.
namespace WidgetRows {
// Grows the grid to at least `rows` rows.
void AtLeastRows(WidgetData& data, size_t rows);
// Cell 0 of `row`, or null when the row is missing or has no cell.
const std::string* FirstCell(const WidgetData& data, size_t row);
// The next number of a program-wide 16-bit name counter: 1, 2, ... 65534, then 0.
uint16_t NextId(uint16_t& counter);
} // namespace WidgetRows
