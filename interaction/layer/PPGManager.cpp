// The page manager's frame hooks, requests and end-of-frame passes, and the
// delivery of page messages.
#include "interaction/layer/PPGManager.h"

#include <algorithm>

#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIClock.h"
#include "ui/widgets/UICombo.h"
#include "ui/forms/UIForm.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

constexpr int kMinusKey = 45;
constexpr int kEqualKey = 61;
constexpr int kXKey = 88;
constexpr int kCloseTopPageKey = 256;
constexpr float kTitleBarHeight = 20.0f;

bool Contains(const std::vector<int>& list, int i) { return std::find(list.begin(), list.end(), i) != list.end(); }

void Erase(std::vector<int>& list, int i) { list.erase(std::remove(list.begin(), list.end(), i), list.end()); }

// Reads a renumbering table (old index to new index). An index outside the table gives -1, as does
// a page the table marks as closed, so an entry that is already -1 stays -1.
int Lookup(const std::vector<int>& table, int i)
{
    return i >= 0 && i < static_cast<int>(table.size()) ? table[static_cast<size_t>(i)] : -1;
}

std::string PageFocusName(int i) { return "PPG" + std::to_string(i); }

} // namespace

// ---- Lookup -----------------------------------------------------------------------------

int GetPpgIndex(const std::vector<PropertyPage>& pages, const std::string& name)
{
    // Names need not be unique: the lowest index wins, which is the page furthest back, since
    // later pages lie on top. GetPpgIndexes returns all of them.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> GetPpgIndexes(const std::vector<PropertyPage>& pages, const std::string& name)
{
    std::vector<int> found;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].name == name)
            found.push_back(static_cast<int>(i));
    return found;
}

int GetPpgIndex(const std::string& name)
{
    PPGManager* manager = PPGM();
    return manager ? GetPpgIndex(manager->Pages(), name) : -1;
}

std::vector<int> GetPpgIndexes(const std::string& name)
{
    PPGManager* manager = PPGM();
    return manager ? GetPpgIndexes(manager->Pages(), name) : std::vector<int>{};
}

// ---- Adding -----------------------------------------------------------------------------

PPGManager::PPGManager(std::vector<PropertyPage>& pages, FocusManager& focus) : m_pages(pages), m_focus(focus) {}

PropertyPage& PPGManager::AddPPG(const std::string& name, bool pinned, glm::vec2 pos, glm::vec2 size)
{
    return AddPPG(PropertyPage(name, pinned, pos, size, static_cast<int>(m_pages.size())));
}

// The page goes to the end of the vector and so on top. The returned reference holds only until
// the vector changes: another add may reallocate it, and the end-of-frame passes swap in a new
// one.
PropertyPage& PPGManager::AddPPG(const PropertyPage& page)
{
    const int i = static_cast<int>(m_pages.size());
    m_pages.push_back(page);
    m_pages.back().index = i;
    // Together these drive CloseUnPinnedPPGs: the flag makes it run at the end of the frame, and
    // the entry in openList spares this page.
    addedThisFrame = true;
    openList.push_back(i);
    return m_pages.back();
}

// ---- Mouse and dragging -----------------------------------------------------------------

bool PPGManager::KeysBelongToAPage() const
{
    // The pressed page is kept by name, so it survives renumbering, and the answer turns false by
    // itself once no page has that name.
    return !pressedPage.empty() && GetPpgIndex(m_pages, pressedPage) >= 0;
}

// Looks past the raises still waiting: the present top page counts only while nothing is queued to
// go above it.
bool PPGManager::IsTopNextFrame(int i) const { return (IsTop(i) && toTopList.empty()) || Contains(toTopList, i); }

void PPGManager::SetActivePPG(int i, const std::string& name)
{
    activePage = i;
    activePageName = name;
    // The offset is the mouse position relative to the page's corner: a mouse at (110, 60) over a
    // page at (100, 50) gives (10, 10). It is zero when the index has no page or there is no input
    // state.
    activePageOffset = (i < 0 || !ValidIndex(i) || !UILib::UILibIS)
                           ? glm::vec2(0.0f, 0.0f)
                           : UILib::GetGlobalMousePos() - m_pages[static_cast<size_t>(i)].pos;
}

void PPGManager::ClearActivePage()
{
    activePage = -1;
    activePageName.clear();
    activePageOffset = {0.0f, 0.0f};
}

// ---- Requests ---------------------------------------------------------------------------

void PPGManager::MovePPGToTop(int i)
{
    // An index no page has would break the reorder: ignored.
    if (!ValidIndex(i))
        return;
    // Taking the index out of both lists first keeps it in one list, once, so the latest request
    // wins. ReorderPPGs relies on this, since a page listed twice would be given two places.
    Erase(toTopList, i);
    Erase(toBottomList, i);
    toTopList.push_back(i);
}

void PPGManager::MovePPGToBottom(int i)
{
    if (!ValidIndex(i) || PropertyPage::IsOverlayMode(m_pages[static_cast<size_t>(i)].mode))
        return;
    Erase(toTopList, i);
    Erase(toBottomList, i);
    toBottomList.push_back(i);
}

// Marks the page and leaves it in the vector, so indices stay valid for the rest of the drawing.
// Between the two frame hooks the request goes to deleteList and is carried out in
// PostRenderSetup; outside them it waits in closeList, which the next PreRenderSetup turns into
// deleteList.
void PPGManager::RemovePPG(int i)
{
    if (!ValidIndex(i))
        return;
    (inFrame ? deleteList : closeList).push_back(i);
    m_pages[static_cast<size_t>(i)].closing = true;
    if (i == activePage)
        ClearActivePage();
}

void PPGManager::CancelPPG(int i, const std::string& why)
{
    if (!ValidIndex(i))
        return;
    if (AppCore::ADIO)
        AppCore::ADIO->ColorPickActive = 0;
    // Removal is requested before the hook runs, so the hook already finds `closing` set and the
    // page still in place.
    RemovePPG(i);
    PropertyPage& page = m_pages[static_cast<size_t>(i)];
    if (page.UpdateFunction)
        page.UpdateFunction(page, "Close", {why});
}

void PPGManager::RemoveExistingPPGs()
{
    // RemovePPG only records requests, so the page count does not change under the loop.
    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i)
        RemovePPG(i);
}

bool PPGManager::InOpenListList(int i) const { return Contains(openList, i); }

bool PPGManager::InDeleteList(int i)
{
    auto it = std::find(deleteList.begin(), deleteList.end(), i);
    if (it == deleteList.end())
        return false;
    // A found entry is taken out, so the question also withdraws that request; the page's
    // `closing` mark is left as it is.
    deleteList.erase(it);
    return true;
}

// ---- Frame hooks ------------------------------------------------------------------------

void PPGManager::BuildHitRects()
{
    hitRects.clear();
    const glm::vec2 mouse = UILib::UILibIS ? UILib::GetGlobalMousePos() : glm::vec2(-1e30f, -1e30f);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const PropertyPage& page = m_pages[i];
        const float m = hitMargin;
        // A collapsed page is hit over its title bar alone: at y 100 the rect runs from 100 to
        // 120, widened by the margin on both sides.
        const float h = page.collapsed ? kTitleBarHeight : page.size.y;
        const ImRect r(page.pos.x - m, page.pos.y - m, page.pos.x + page.size.x + m, page.pos.y + h + m);
        hitRects.push_back(r);
        // Without an input state the rects are still built, one for each page in page order, and
        // mouseHitPage keeps the -1 set by PreRenderSetup.
        if (!UILib::UILibIS)
            continue;
        // A later page overrides an earlier one: the topmost page wins, and
        // an open list of a page's form counts as part of the page.
        if (UILib::VecInBB(mouse, r) || (page.form && page.form->OverlayHit()))
            mouseHitPage = static_cast<int>(i);
    }
}

void PPGManager::PreRenderSetup()
{
    escapeClosedPage = false;
    // Kept from the last frame before the reset, so the code below can tell when the mouse has
    // moved to another page.
    const int previousHit = mouseHitPage;
    mouseHitPage = -1;
    toTopList.clear();
    toBottomList.clear();
    // Closings asked for between frames become due at the end of this one. The clear that follows
    // is needed because a moved-from vector has no promised content.
    deleteList = std::move(closeList);
    closeList.clear();
    closeAllRequested = false;
    removeFloatingRequested = false;
    // Additions made before this point are forgotten here and in openList. A page added between
    // frames therefore closes no unpinned page, and counts as an older page when another is added
    // during the frame.
    addedThisFrame = false;
    openList.clear();
    BuildHitRects();

    if (UILib::UILibIS) {
        if (UILib::MouseRelease()) {
            dragFromPage = -1;
            ClearActivePage();
            if (m_focus.HasDragFocus("PPG"))
                m_focus.RevertToPane();
            else
                m_focus.RevertToPane(FocusPPG);
        }
        if (UILib::DragStart() && mouseHitPage >= 0) {
            dragFromPage = mouseHitPage;
            m_focus.SetFocus(FocusPPG, PageFocusName(mouseHitPage));
        }
        // A press outside the pages stores an empty name, which makes KeysBelongToAPage false
        // again.
        if (UILib::DragStartLR())
            pressedPage = ValidIndex(mouseHitPage) ? m_pages[size_t(mouseHitPage)].name : std::string();
        // A cursor focus set over the old page is dropped before the new page, if there is one,
        // claims the mouse below.
        if (mouseHitPage != previousHit && m_focus.HasCursorFocus("PPG"))
            m_focus.ClearMFocus();
        if (mouseHitPage >= 0)
            m_focus.SetMFocus(FocusPPG, PageFocusName(mouseHitPage));

        const UILib::InputStateData& in = *UILib::UILibIS;
        // The form shortcuts reach the last page only, which is the top one. Closing all pages is
        // merely noted here and done in PostRenderSetup, so the pages can still be drawn this
        // frame.
        if (!m_pages.empty() && in.keyState == UILib::UIEdgeDown && in.altDown) {
            UILib::UIForm* topForm = m_pages.back().form;
            if (in.key == kMinusKey && topForm)
                topForm->CollapseAll(true);
            else if (in.key == kEqualKey && topForm)
                topForm->CollapseAll(false);
            else if (in.key == kXKey)
                closeAllRequested = true;
        }
    }
    // Set before the Escape handling, so that CancelPPG puts its page into deleteList and the page
    // goes at the end of this frame instead of the next.
    inFrame = true;
    // Escape closes the top page, unless a field of a page holds the keys
    // (Escape leaves the field first) or another layer takes it (a menu, a
    // pop-up, a cell being typed into, unless a press on a page since holds
    // the keys back from it).
    const bool editHeldBack =
        KeysBelongToAPage() && (m_focus.HasFocus(FocusWSCellInput) || m_focus.HasFocus(FocusWSFormulaEditor));
    // The types behind editHeldBack, 8 and 12, are input focus types themselves, so the first
    // condition would refuse them; that is why they have their own way in.
    if (UILib::UILibIS && !m_pages.empty() && UILib::UILibIS->keyState == UILib::UIEdgeDown &&
        UILib::UILibIS->key == kCloseTopPageKey && !UILib::UILibIS->altDown &&
        (((m_focus.GetFocusWeight() <= 10 || m_focus.HasFocus(FocusEscape)) && !m_focus.HasInputFocus()) ||
         editHeldBack)) {
        // Walks from the top page down and passes over pages already closing, so one press cancels
        // one page.
        for (int i = static_cast<int>(m_pages.size()); i-- > 0;)
            if (!m_pages[static_cast<size_t>(i)].closing) {
                CancelPPG(i, "Escape");
                escapeClosedPage = true;
                break;
            }
    }
}

void PPGManager::PostRenderSetup()
{
    // Cleared before the passes, so a page that an exit hook asks to remove lands in closeList and
    // waits for the next frame.
    inFrame = false;
    if (m_pages.empty())
        return;
    const size_t drawn = m_pages.size();
    if (closeAllRequested) {
        CloseAllPPGs();
    } else {
        if (removeFloatingRequested) {
            for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
                deleteList.push_back(i);
                m_pages[static_cast<size_t>(i)].closing = true;
                if (i == activePage)
                    ClearActivePage();
            }
        }
        // The reorder must come before the closings. It renumbers deleteList and openList for the
        // passes after it, while a closing leaves -1 in the raise and lower lists for a page that
        // is gone, and the reorder uses those entries as indices unchecked.
        ReorderPPGs();
        CloseDeleteListPPGs();
        CloseUnPinnedPPGs();
    }
    // This frame still shows the pages closed now, and when a job closed
    // them no input may come to draw the next one: it is due at once.
    if (m_pages.size() < drawn)
        UILib::UIRequestFrameAt(UILib::UINow());
}

// ---- End-of-frame passes ----------------------------------------------------------------

void PPGManager::SortTopAndBottom()
{
    // Underlay pages cannot be raised and overlay pages cannot be lowered, so such requests are
    // dropped first.
    auto modeOf = [&](int i) { return m_pages[static_cast<size_t>(i)].mode; };
    const int n = static_cast<int>(m_pages.size());
    std::erase_if(toTopList, [&](int i) { return PropertyPage::IsUnderlayMode(modeOf(i)); });
    std::erase_if(toBottomList, [&](int i) { return PropertyPage::IsOverlayMode(modeOf(i)); });

    if (!toTopList.empty()) {
        std::vector<int> raised;
        // Going backwards lets the erase shift only entries already visited, and it collects the
        // overlays in reverse order of request. With toTopList {2, 5, 3}, overlays 5 and 3
        // requested and overlay 7 not, `raised` becomes {3, 5}, then {7, 3, 5}, and the list ends
        // as {2, 7, 3, 5}: page 5 finishes on top.
        for (size_t k = toTopList.size(); k-- > 0;)
            if (PropertyPage::IsOverlayMode(modeOf(toTopList[k]))) {
                raised.push_back(toTopList[k]);
                toTopList.erase(toTopList.begin() + static_cast<std::ptrdiff_t>(k));
            }
        // Raising an ordinary page re-raises every overlay page above it.
        if (!toTopList.empty()) {
            std::vector<int> others;
            for (int i = 0; i < n; ++i)
                if (PropertyPage::IsOverlayMode(modeOf(i)) && !Contains(raised, i))
                    others.push_back(i);
            raised.insert(raised.begin(), others.begin(), others.end());
        }
        toTopList.insert(toTopList.end(), raised.begin(), raised.end());
    }
    if (!toBottomList.empty()) {
        std::vector<int> lowered;
        // The end of toBottomList is the very bottom, so the underlays go last. Lowering page 4
        // above underlays 0 and 1 gives {4, 1, 0}, which ReorderPPGs places at 2, 1 and 0, so the
        // underlays keep their own order.
        for (size_t k = toBottomList.size(); k-- > 0;)
            if (PropertyPage::IsUnderlayMode(modeOf(toBottomList[k]))) {
                lowered.push_back(toBottomList[k]);
                toBottomList.erase(toBottomList.begin() + static_cast<std::ptrdiff_t>(k));
            }
        // Lowering an ordinary page re-lowers every underlay page below it.
        if (!toBottomList.empty())
            for (int i = 0; i < n; ++i)
                if (PropertyPage::IsUnderlayMode(modeOf(i)) && !Contains(lowered, i))
                    lowered.insert(lowered.begin(), i);
        toBottomList.insert(toBottomList.end(), lowered.begin(), lowered.end());
    }
}

void PPGManager::ReorderPPGs()
{
    if (toTopList.empty() && toBottomList.empty())
        return;
    SortTopAndBottom();
    const int n = static_cast<int>(m_pages.size());
    const int t = static_cast<int>(toTopList.size());
    const int b = static_cast<int>(toBottomList.size());
    // Maps old index to new index. With five pages, page 1 raised and page 3 lowered, table[1] is
    // 4 and table[3] is 0; pages 0, 2 and 4 fill the places 1, 2 and 3 in their old order, giving
    // {1, 4, 2, 0, 3}.
    std::vector<int> table(static_cast<size_t>(n), -1);
    for (int j = 0; j < t; ++j)
        table[static_cast<size_t>(toTopList[static_cast<size_t>(j)])] = n - t + j;
    for (int i = 0; i < b; ++i)
        table[static_cast<size_t>(toBottomList[static_cast<size_t>(i)])] = b - 1 - i;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (!Contains(toTopList, i) && !Contains(toBottomList, i))
            table[static_cast<size_t>(i)] = b + k++;

    std::vector<PropertyPage> ordered;
    ordered.reserve(static_cast<size_t>(n));
    std::vector<int> source(static_cast<size_t>(n), -1);
    // Inverts the table, so the pages can be appended in their new order; the example above gives
    // {3, 0, 2, 4, 1}. This needs each new place to be taken exactly once.
    for (int i = 0; i < n; ++i)
        source[static_cast<size_t>(table[static_cast<size_t>(i)])] = i;
    for (int p = 0; p < n; ++p) {
        ordered.push_back(m_pages[static_cast<size_t>(source[static_cast<size_t>(p)])]);
        ordered.back().index = p;
    }
    m_pages.swap(ordered);

    if (activePage != -1)
        activePage = Lookup(table, activePage);
    // Requests waiting in these lists must follow their pages, or the closing passes after this
    // would hit others.
    RemapLists(table);
    RemapChildren(table);
    if (UILib::UILibCTX)
        UILib::UIUpdateComboBoxPPGIndex(table);
    toTopList.clear();
    toBottomList.clear();
}

void PPGManager::RemapLists(const std::vector<int>& table)
{
    // Entries of closed pages become -1 and stay in the lists; CloseDeleteListPPGs passes over
    // them by its index check.
    for (std::vector<int>* list : {&openList, &deleteList, &closeList, &toTopList, &toBottomList})
        for (int& e : *list)
            e = Lookup(table, e);
}

void PPGManager::RemapChildren(const std::vector<int>& table)
{
    // Child indices are renumbered in place and closed children dropped, from the last down so an
    // erase does not skip an entry.
    for (PropertyPage& page : m_pages)
        for (size_t k = page.children.size(); k-- > 0;) {
            const int moved = Lookup(table, page.children[k]);
            if (moved < 0)
                page.children.erase(page.children.begin() + static_cast<std::ptrdiff_t>(k));
            else
                page.children[k] = moved;
        }
}

// Splits the pages into kept and closed ones by the flags, which must number one for each page.
// Flags {false, true, false} give the table {0, -1, 1}: page 2 moves to 1 and page 1 has no new
// index.
void PPGManager::ClosePages(const std::vector<bool>& close)
{
    const int n = static_cast<int>(m_pages.size());
    std::vector<int> table(static_cast<size_t>(n), -1);
    std::vector<PropertyPage> kept, closed;
    int removed = 0;
    for (int j = 0; j < n; ++j) {
        PropertyPage& page = m_pages[static_cast<size_t>(j)];
        if (close[static_cast<size_t>(j)]) {
            // The UI library moves the boxes of later pages down itself.
            if (UILib::UILibCTX)
                UILib::UIRemovePPGComboBoxes(j - removed);
            closed.push_back(std::move(page));
            ++removed;
        } else {
            page.index = j - removed;
            table[static_cast<size_t>(j)] = j - removed;
            kept.push_back(std::move(page));
        }
    }
    m_pages.swap(kept);
    if (activePage != -1)
        activePage = Lookup(table, activePage);
    RemapLists(table);
    RemapChildren(table);
    // Exit hooks run once every index is renumbered, so a hook that opens
    // or closes pages or sends messages never meets a stale index.
    for (PropertyPage& page : closed) {
        PropertyPage::PageHook exit = page.ExitFunction;
        if (exit)
            exit(page);
    }
}

void PPGManager::CloseDeleteListPPGs()
{
    if (deleteList.empty())
        return;
    // Flags instead of the raw list, so an index requested twice closes its page once.
    std::vector<bool> close(m_pages.size(), false);
    for (int i : deleteList)
        if (ValidIndex(i))
            close[static_cast<size_t>(i)] = true;
    deleteList.clear();
    ClosePages(close);
}

// Opening a page during a frame replaces the unpinned ones: pages neither pinned nor opened in
// this frame are closed. openList is compared by index, which works because the passes before this
// one renumbered it.
void PPGManager::CloseUnPinnedPPGs()
{
    if (!addedThisFrame)
        return;
    std::vector<bool> close(m_pages.size(), false);
    for (size_t i = 0; i < m_pages.size(); ++i)
        close[i] = !m_pages[i].pinned && !Contains(openList, static_cast<int>(i));
    addedThisFrame = false;
    ClosePages(close);
}

void PPGManager::CloseAllPPGs()
{
    std::vector<PropertyPage> closed;
    // The pages are taken out and the lists emptied before an exit hook runs, so the hooks meet an
    // empty manager, and a page that one of them opens is kept.
    closed.swap(m_pages);
    closeAllRequested = false;
    removeFloatingRequested = false;
    deleteList.clear();
    closeList.clear();
    openList.clear();
    toTopList.clear();
    toBottomList.clear();
    ClearActivePage();
    dragFromPage = -1;
    // From the last page down: removing a page's boxes renumbers the boxes of
    // every later page.
    if (UILib::UILibCTX)
        for (size_t i = closed.size(); i-- > 0;)
            UILib::UIRemovePPGComboBoxes(static_cast<int>(i));
    for (PropertyPage& page : closed) {
        PropertyPage::PageHook exit = page.ExitFunction;
        if (exit)
            exit(page);
    }
}

void PPGManager::FitPPGs()
{
    if (AppCore::ADIO)
        FitPPGs(AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1]);
}

void PPGManager::FitPPGs(float width, float height)
{
    const ImRect window(0.0f, 0.0f, width, height);
    for (PropertyPage& page : m_pages) {
        ImRect box(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
        // Only the corner is read back from the fitted box; the size changes just for a page
        // larger than the window.
        UILib::FitBBinBB(box, window);
        page.pos = {box.Min.x, box.Min.y};
        // A page 1000 wide in a window 800 wide moves to x 0 and is cut to 800. The new size is
        // stored, so a window that grows later does not restore the old one.
        if (page.size.x > width) {
            page.pos.x = 0.0f;
            page.size.x = width;
        }
        if (page.size.y > height) {
            page.pos.y = 0.0f;
            page.size.y = height;
        }
    }
}

// ---- Messages ---------------------------------------------------------------------------

void PPGManager::SendPPGMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    // By index over the pages present when delivery starts, fetching each
    // record again: a hook may open or close pages (and so move the records)
    // without disturbing the delivery.
    const size_t count = m_pages.size();
    // Both bounds matter: `count` keeps pages added by a hook out of this delivery, and the
    // current size ends the loop early if the vector shrank.
    for (size_t i = 0; i < count && i < m_pages.size(); ++i) {
        PropertyPage& page = m_pages[i];
        if (page.drawCount == 0) {
            // Not initialised yet: it hears the message after its Init. A
            // change of the selected sheet is not kept: the page's Init reads
            // the selection as it is then, and an older one would undo it.
            if (page.UpdateFunction && !page.closing && message != "DispatchSheetSelection") {
                // A full list drops its oldest message to make room, so the latest ones survive.
                if (page.heldMessages.size() >= kMaxHeldMessages)
                    page.heldMessages.erase(page.heldMessages.begin());
                page.heldMessages.emplace_back(message, arguments);
            }
            continue;
        }
        // A copy of the hook: the one in the record moves if the hook adds a page.
        PropertyPage::MessageHook hook = page.UpdateFunction;
        // A hook returning 2 has consumed the message, and later pages do not get it; with other
        // results the delivery goes on.
        if (hook && hook(m_pages[i], message, arguments) == 2)
            return;
    }
}

void PPGManager::DeliverHeldMessages(int i)
{
    if (!ValidIndex(i) || m_pages[size_t(i)].drawCount == 0 || m_pages[size_t(i)].heldMessages.empty())
        return;
    std::vector<std::pair<std::string, std::vector<std::string>>> held;
    // Swapped into a local list, so the loop is not disturbed when a hook moves the page records.
    // If the page starts closing midway, the messages left over are dropped with the list.
    held.swap(m_pages[size_t(i)].heldMessages);
    for (auto& [message, arguments] : held) {
        // Fetched again each time: a hook may add pages.
        if (!ValidIndex(i) || m_pages[size_t(i)].closing)
            return;
        PropertyPage::MessageHook hook = m_pages[size_t(i)].UpdateFunction;
        // The result is ignored: these messages were held for this one page, so there is no
        // further delivery to stop.
        if (hook)
            hook(m_pages[size_t(i)], std::move(message), std::move(arguments));
    }
}

void PPGManager::QueuePPGMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    messageQueue.push_back({message, arguments});
}

void PPGManager::ProcessQueuedMessages()
{
    while (!messageQueue.empty()) {
        PageMessage next = std::move(messageQueue.front());
        // Removed before it is sent, so a hook may queue more while it runs. Those go behind the
        // waiting ones and are delivered in this same call, which returns only once the hooks stop
        // queuing.
        messageQueue.pop_front();
        SendPPGMessage(next.message, next.arguments);
    }
}

} // namespace Blocks
