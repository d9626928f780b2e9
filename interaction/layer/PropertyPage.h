// The record of one floating property page: name and subject, placement,
// flags, its form, the four hooks through which the page's own code runs and
// the page's free storage. Records live by value in the page vector and move
// when pages are added, reordered or closed: address a page by its index.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace UILib {
class UIForm;
}

namespace Blocks {

class PropertyPage {
public:
    using PageHook = std::function<void(PropertyPage&)>;
    using DrawHook = std::function<void(PropertyPage&, float, float)>;
    using MessageHook = std::function<int(PropertyPage&, std::string, std::vector<std::string>)>;

    // The values a new page starts with; the hooks print trace lines (and the
    // message hook handles nothing) until the opener installs its own.
    PropertyPage(std::string name, bool pinned, glm::vec2 pos, glm::vec2 size, int index);

    // Copies share the form; neither a copy nor the destructor deletes it.
    PropertyPage(const PropertyPage&) = default;
    PropertyPage& operator=(const PropertyPage&) = default;
    ~PropertyPage() = default;

    // A new form named after the page, owned through DeletePPGForm; a form
    // already stored is not deleted.
    UILib::UIForm* MakeNewForm(int direction);
    void DeletePPGForm();

    int GetMode() const { return mode; }
    // Changes the placement mode and queues the move that keeps overlay
    // pages above and underlay pages below the others.
    void SetMode(int newMode);
    static bool IsOverlayMode(int m) { return m >= 6 && m <= 9; }
    static bool IsUnderlayMode(int m) { return m >= 1 && m <= 5; }
    void UpdateBaseDim() { baseSize = size; }
    bool FormIsFocused() const;
    // Docked overlay pages slide away when the mouse leaves them and come
    // back when it returns to their edge; once a frame, after the draw hook.
    void UpdateAutoHide();
    // drawCount + 1, never back to 0 (0 means "not drawn yet").
    void CountDraw() { drawCount = drawCount >= 2147483646 ? 1 : drawCount + 1; }

    std::string name;
    std::string nameSuffix;
    std::string title;
    std::string backLink;
    bool pinned = false;
    bool collapsed = false;
    bool hasTitleBar = true;
    bool hasShadow = true;
    bool framed = true;
    glm::vec2 pos{0.0f, 0.0f};
    glm::vec2 size{0.0f, 0.0f};
    glm::vec2 minSize{50.0f, 25.0f};
    int index = 0;
    int subjectIndex = -1;
    int drawCount = 0;
    bool clickBlocked = false;
    bool closing = false;
    std::vector<int> children;
    std::string subject;
    std::vector<int> intValues;
    std::vector<std::string> stringValues;
    std::vector<float> floatValues;
    // The page-data stack: the Init hook pushes the page's data objects and
    // the Exit hook deletes those it owns and empties the list.
    std::vector<void*> dataStack;
    // Messages that reached the page before its first drawing (its Init):
    // handed to it right after that drawing, in the order they came.
    std::vector<std::pair<std::string, std::vector<std::string>>> heldMessages;
    UILib::UIForm* form = nullptr;
    PageHook InitFunction;
    PageHook ExitFunction;
    DrawHook DrawFunction;
    MessageHook UpdateFunction;
    std::string dockPane;
    glm::vec2 baseSize{0.0f, 0.0f};
    std::chrono::system_clock::time_point hideClock;
    double hideCarry = 0.0;
    int hideState = 3;
    int mode = 0;
};

} // namespace Blocks
