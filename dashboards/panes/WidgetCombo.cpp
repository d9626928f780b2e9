// Combo box widget: its list sources, its value and the box.
#include "dashboards/panes/WidgetCombo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/c_Window.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/ComboList.h"
#include "data/frames/MiniFrad.h"
#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"

uint16_t WidgetCombo::GlobalComboID = 0;

WidgetCombo::WidgetCombo(WidgetCard& card)
    : WidgetObj(card), Name("WidgetCardCombo_" + std::to_string(WidgetRows::NextId(GlobalComboID)))
{
    SyncFromWDATA(true);
}

void WidgetCombo::SetSelected(int32_t index)
{
    Selected = index;
    if (Box)
        Box->selected = index;
}

namespace {

// The live column an auto list reads, as the main thread finds it: the
// sheet's columns and folder copied, so that a worker reads the files
// while the main thread may change the sheet's record.
struct AutoSource {
    DataSheetColumns columns;
    std::string folder;
    int column = -1;
};

// False when the settings bind no whole column of a live data sheet.
bool FindAutoSource(const WidgetData& data, AutoSource& source)
{
    Blocks::Coordinate ref;
    ref.Set(data.Column);
    if (!ref.IsColumn() || ref.sheet.empty())
        return false;
    DASHEVAL::EvalEnvironment& environment = DASHEVAL::InstalledEvalEnvironment();
    Blocks::DataSConfig* config = environment.DataSheet(ref.sheet);
    if (!config || !config->IsAnyLive())
        return false;
    source.columns = DataSheetColumns::From(*config);
    source.folder = environment.DataFolder();
    source.column = static_cast<int>(ref.col0);
    return true;
}

// The column's distinct values; false when its table does not load or has
// no such column. Work that grows with the rows: off the frame.
bool ReadAutoSource(const AutoSource& source, std::vector<std::string>& items)
{
    if (source.column < 0 || source.column >= source.columns.NbCols)
        return false;
    MiniFrad frame;
    const int listed[] = {source.column};
    frame.LoadColumns(&source.columns, source.folder, listed);
    if (!frame.Initialised || source.column >= frame.NbCols)
        return false;
    items = ColumnDistinctItems(frame, source.column);
    return true;
}

// The read of the source as a job for a worker.
std::function<bool(std::vector<std::string>&)> SourceReader(AutoSource source)
{
    return [source = std::move(source)](std::vector<std::string>& items) { return ReadAutoSource(source, items); };
}

thread_local bool t_noListReads = false;

bool IsAutoListType(const std::string& type)
{
    return type == "Combo - Auto Filter" || type == "Checkbox Combo - Auto Filter";
}

} // namespace

// The read under way for a combo: the widget while it lives (main thread
// only) and the ticket of its newest read, so that an answer for a widget
// gone or for a read since superseded is dropped.
struct WidgetCombo::PendingRead {
    WidgetCombo* combo = nullptr;
    uint64_t ticket = 0;
    bool open = false;
};

WidgetCombo::~WidgetCombo()
{
    if (m_read)
        m_read->combo = nullptr;
}

bool WidgetCombo::Reading() const { return m_read && m_read->open; }

WidgetCombo::NoListReads::NoListReads() : m_before(std::exchange(t_noListReads, true)) {}

WidgetCombo::NoListReads::~NoListReads() { t_noListReads = m_before; }

void WidgetCombo::SyncFromWDATA(bool full)
{
    // A list over a live sheet is read on a worker; until it comes the
    // combo keeps the items it had (a new one lists "All" alone, the
    // auto list's start, or nothing for a check-box list).
    AutoSource source;
    if (IsAutoListType(Data->Type) && FindAutoSource(*Data, source) && StartRead(SourceReader(std::move(source)), true)) {
        const bool checkboxes = Data->Type == "Checkbox Combo - Auto Filter";
        if (full || !AutoList || Checkboxes != checkboxes) {
            Items.clear();
            Checks.clear();
            if (!checkboxes)
                Items.push_back("All");
            if (Box)
                Box->checkSummary = ComboCheckSummary(Checks);
            SetSelected(checkboxes ? -1 : 0);
        }
        ColumnSwitcher = false;
        NoColumn = false;
        AutoList = true;
        Checkboxes = checkboxes;
        Card.Ready = true;
        return;
    }
    TakeList(MakeComboList(Data->Type, Data->Column, Data->Grid,
                           [this](std::vector<std::string>& items) { return ReadAutoColumn(items); }),
             full);
}

void WidgetCombo::TakeList(ComboList list, bool full)
{
    // What the user picked, by its text: a list read again (the bound
    // column's values after a data refresh) may hold it elsewhere or not at all.
    const std::vector<std::string> before = std::move(Items);
    const std::vector<int32_t> checksBefore = std::move(Checks);
    const int32_t picked = Box ? Box->selected : Selected;
    Items = std::move(list.Items);
    ColumnSwitcher = list.ColumnSwitcher;
    NoColumn = list.NoColumn;
    AutoList = list.AutoList;
    Checkboxes = list.Checkboxes;
    Checks = std::move(list.Checks);
    if (!full && Checkboxes)
        KeepChecks(before, checksBefore);
    if (Checkboxes) {
        if (Box)
            Box->checkSummary = ComboCheckSummary(Checks);
    } else {
        const int32_t kept = full ? -1 : ItemIndex(before, picked);
        SetSelected(kept >= 0 ? kept : list.Selected);
    }
    Card.Ready = true;
}

bool WidgetCombo::StartRead(std::function<bool(std::vector<std::string>&)> read, bool whole)
{
    ch_ThreadPool* pool = TPOOL;
    if (!pool)
        return false;
    // No read: the list keeps its start, as while a read is under way.
    if (t_noListReads)
        return true;
    if (!m_read) {
        m_read = std::make_shared<PendingRead>();
        m_read->combo = this;
    }
    const uint64_t ticket = ++m_read->ticket;
    try {
        pool->PushJob([pool, pending = m_read, ticket, whole, read = std::move(read)] {
            auto items = std::make_shared<std::vector<std::string>>();
            const bool readable = read(*items);
            pool->PushMainJob([pending, ticket, whole, readable, items] {
                if (!pending->combo || pending->ticket != ticket)
                    return;
                pending->open = false;
                pending->combo->TakeRead(readable, std::move(*items), whole);
            });
            AppCore::WakeMainLoop();
        });
    } catch (const std::runtime_error&) {
        // The pool stops (the program ends): the read is done here.
        return false;
    }
    m_read->open = true;
    return true;
}

void WidgetCombo::TakeRead(bool readable, std::vector<std::string> items, bool whole)
{
    if (whole) {
        // The list the settings give with these items, the pick kept by its text.
        TakeList(MakeComboList(Data->Type, Data->Column, Data->Grid,
                               [&](std::vector<std::string>& out) {
                                   if (readable)
                                       out = std::move(items);
                                   return readable;
                               }),
                 false);
    } else if (readable) {
        TakeColumnItems(std::move(items));
    }
}

bool WidgetCombo::ReadAutoColumn(std::vector<std::string>& items) const
{
    AutoSource source;
    return FindAutoSource(*Data, source) && ReadAutoSource(source, items);
}

void WidgetCombo::GetAutoList()
{
    AutoSource source;
    if (!FindAutoSource(*Data, source))
        return;
    if (StartRead(SourceReader(source), false))
        return;
    std::vector<std::string> items;
    if (ReadAutoSource(source, items))
        TakeColumnItems(std::move(items));
}

void WidgetCombo::TakeColumnItems(std::vector<std::string> items)
{
    ComboList list;
    list.Checkboxes = Checkboxes;
    TakeAutoItems(list, std::move(items));
    const std::vector<std::string> before = std::move(Items);
    Items = std::move(list.Items);
    if (Checkboxes) {
        const std::vector<int32_t> checksBefore = std::move(Checks);
        Checks = std::move(list.Checks);
        KeepChecks(before, checksBefore);
        if (Box)
            Box->checkSummary = ComboCheckSummary(Checks);
        return;
    }
    SetSelected(list.Selected);
}

int32_t WidgetCombo::ItemIndex(const std::vector<std::string>& before, int32_t picked) const
{
    if (picked < 0 || picked >= static_cast<int32_t>(before.size()))
        return -1;
    const auto found = std::find(Items.begin(), Items.end(), before[static_cast<size_t>(picked)]);
    return found == Items.end() ? -1 : static_cast<int32_t>(found - Items.begin());
}

void WidgetCombo::KeepChecks(const std::vector<std::string>& before, const std::vector<int32_t>& checksBefore)
{
    for (size_t i = 0; i < before.size() && i < checksBefore.size(); ++i) {
        if (checksBefore[i] == 0)
            m_unticked.insert(before[i]);
        else
            m_unticked.erase(before[i]);
    }
    Checks.resize(Items.size(), 1);
    for (size_t i = 0; i < Items.size(); ++i)
        if (m_unticked.count(Items[i]))
            Checks[i] = 0;
}

int32_t WidgetCombo::GetValue(long&, double&, std::string& text)
{
    if (Checkboxes)
        return 0;
    if (Box) {
        const int32_t i = Box->selected;
        if (i < 0 || i >= static_cast<int32_t>(Items.size()))
            return 0;
        text = Items[static_cast<size_t>(i)];
        return 3;
    }
    if (Items.empty())
        return 0;
    text = Items[0];
    return 3;
}

void WidgetCombo::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    if (InputWidth <= 0.0f)
        return;
    BoxRect = ImRect(InputX, Top, InputX + InputWidth, Top + RowHeight);
    if (Checkboxes) {
        Checks.resize(Items.size(), 1);
        Box = UILib::UIAddComboChecks(Name, BoxRect, Items, Selected, s, &Checks);
    }
    else
        Box = UILib::UIAddComboBoxScaled(Name, BoxRect, Items, Selected, s);
    if (!Box)
        return;
    if (Box->open) {
        if (UILib::UIComboGetFocusHandle() == Box && s != LastScale)
            UILib::UIComboExitFocus();
        if (Box->open) {
            Card.OverlayRects.assign(1, UILib::UIGetComboRect());
            ListOpen = true;
            return;
        }
    }
    Card.OverlayRects.clear();
    ListOpen = false;
}
