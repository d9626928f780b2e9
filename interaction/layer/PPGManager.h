// Runs the floating property pages: adds them, finds the page under the
// mouse, collects raise, lower and close requests during the frame and
// carries them out at its end (renumbering every stored page index through
// one old-to-new table), and delivers page messages.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "interaction/layer/PropertyPage.h"

namespace AppCore {
class WindowBase;
}

namespace Blocks {

class FocusManager;

// The lowest index of a page with that name, or -1; every such index.
int GetPpgIndex(const std::vector<PropertyPage>& pages, const std::string& name);
std::vector<int> GetPpgIndexes(const std::vector<PropertyPage>& pages, const std::string& name);
// The same over the installed page vector (-1 and none without one).
int GetPpgIndex(const std::string& name);
std::vector<int> GetPpgIndexes(const std::string& name);

class PPGManager {
public:
    // A page message waiting for delivery.
    struct PageMessage {
        std::string message;
        std::vector<std::string> arguments;
    };

    // The page vector belongs to the owner; the manager only edits it.
    PPGManager(std::vector<PropertyPage>& pages, FocusManager& focus);
    PPGManager(const PPGManager&) = delete;
    PPGManager& operator=(const PPGManager&) = delete;

    // Pollers of animating pages go to the window (none without one).
    void SetWindow(AppCore::WindowBase* window) { m_window = window; }
    AppCore::WindowBase* Window() const { return m_window; }
    std::vector<PropertyPage>& Pages() { return m_pages; }
    FocusManager& Focus() { return m_focus; }

    // Appends a page with the initial values (its index is its position) and
    // returns it; it never looks for an open page of the same name. The
    // reference is good until the next add, reorder or close.
    PropertyPage& AddPPG(const std::string& name, bool pinned, glm::vec2 pos, glm::vec2 size);
    PropertyPage& AddPPG(const PropertyPage& page);

    // Mouse and dragging.
    bool MouseHit(int i) const { return i == mouseHitPage; }
    bool AvoidPPG() const { return mouseHitPage < 0; }
    int MouseHitPage() const { return mouseHitPage; }
    bool IsTop(int i) const { return i >= 0 && i == static_cast<int>(m_pages.size()) - 1; }
    bool IsTopNextFrame(int i) const;
    void SetActivePPG(int i, const std::string& name);
    std::pair<int, std::string> GetActivePPG() const { return {activePage, activePageName}; }
    glm::vec2 GetActivePPGOffset() const { return activePageOffset; }
    bool DragFromPPG() const { return dragFromPage >= 0; }
    int DragFromPPGIndex() const { return dragFromPage; }
    // The last press landed on a page that is still open: what is typed
    // belongs to that page (to its field, or to nothing when no field takes
    // it), never to the sheet behind it, until the next press elsewhere.
    bool KeysBelongToAPage() const;
    // This frame's Escape closed a page: it is spent, and the sheets behind
    // keep their selection.
    bool EscapeClosedAPage() const { return escapeClosedPage; }

    // Requests, carried out at the end of the frame.
    void MovePPGToTop(int i);
    void MovePPGToBottom(int i);
    void RemovePPG(int i);
    // Closes the page as its title bar's close button does: what it was
    // editing is dropped (its Cancel), and the page hears "Close".
    void CancelPPG(int i, const std::string& why);
    void RemoveExistingPPGs();
    void RemoveAllPPGs() { closeAllRequested = true; }
    void RemoveFloatingPPGs() { removeFloatingRequested = true; }
    bool InOpenListList(int i) const;
    bool InDeleteList(int i);

    // Closes at once every page neither pinned nor opened since the frame
    // start; nothing when no page was added since then.
    void CloseUnPinnedPPGs();
    // Moves every page into the window (the hub's window size), shrinking
    // those larger than it.
    // Closes every page at once, running their exit hooks (the program's end).
    void CloseAllPPGs();
    void FitPPGs();
    void FitPPGs(float width, float height);

    // Start and end of every frame, each right before the focus manager's.
    void PreRenderSetup();
    void PostRenderSetup();

    // Page messages: delivered at once, or queued until the overlay pane
    // draws the pages. A page not drawn yet keeps what reaches it (a server
    // reply can come before a new page's first frame) and hears it from
    // DeliverHeldMessages right after its first drawing.
    void SendPPGMessage(const std::string& message, const std::vector<std::string>& arguments);
    void DeliverHeldMessages(int i);
    // At most this many messages wait for one page; older ones go first.
    static constexpr size_t kMaxHeldMessages = 64;
    void QueuePPGMessage(const std::string& message, const std::vector<std::string>& arguments);
    void ProcessQueuedMessages();

    bool InFrame() const { return inFrame; }
    const std::vector<ImRect>& HitRects() const { return hitRects; }
    const std::vector<int>& DeleteList() const { return deleteList; }
    const std::vector<int>& CloseList() const { return closeList; }
    bool CloseAllRequested() const { return closeAllRequested; }

    float hitMargin = 10.0f;

private:
    void BuildHitRects();
    void SortTopAndBottom();
    void ReorderPPGs();
    void CloseDeleteListPPGs();
    void RemapLists(const std::vector<int>& table);
    void RemapChildren(const std::vector<int>& table);
    void ClearActivePage();
    // Erases the pages whose entry in `close` is true, renumbers everything
    // through one table, then runs their Exit hooks in index order.
    void ClosePages(const std::vector<bool>& close);
    bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(m_pages.size()); }

    std::vector<PropertyPage>& m_pages;
    FocusManager& m_focus;
    AppCore::WindowBase* m_window = nullptr;

    bool addedThisFrame = false;
    std::vector<ImRect> hitRects;
    bool inFrame = false;
    int mouseHitPage = -1;
    std::vector<int> toTopList;
    std::vector<int> toBottomList;
    std::vector<int> deleteList;
    std::vector<int> openList;
    std::vector<int> closeList;
    bool closeAllRequested = false;
    bool removeFloatingRequested = false;
    int dragFromPage = -1;
    std::string pressedPage; // the name of the page the last press landed on
    bool escapeClosedPage = false;
    int activePage = -1;
    std::string activePageName;
    glm::vec2 activePageOffset{0.0f, 0.0f};
    std::deque<PageMessage> messageQueue;
};

} // namespace Blocks
