// Named layouts of the window: layout descriptions become trees of nodes whose
// rectangles are computed from the window size and handed to the panes named
// in them. Also keeps the pane registry and the slot map.
#pragma once

#include "app/TUI_PaneBase.h"

#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AppCore {

struct PaneRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct PaneNode {
    std::string name;
    int parentIndex = -1;
    std::string widthText;
    std::string heightText;
    std::string split;
    std::string mode;
    double fraction = -1.0;
    std::vector<int> children;
    PaneRect rect;
    bool floating = false;
    std::string posXText;
    std::string posYText;
    std::string floatWidthText;
    std::string floatHeightText;
    std::string parentName;
};

struct PaneTree {
    std::string name;
    std::vector<PaneNode> nodes;
    std::map<std::string, int> nodeIndex;
    int nodeCount = 0;
};

class PaneTreeManager {
public:
    explicit PaneTreeManager(PipelineManager* pipelineManager = nullptr);
    ~PaneTreeManager();
    PaneTreeManager(const PaneTreeManager&) = delete;
    PaneTreeManager& operator=(const PaneTreeManager&) = delete;

    // Adds a layout from rows of eight texts: name, parent, width, height,
    // split ("x" side by side), mode, floating x, floating y.
    void AddPaneTree(std::string name, bool unused, std::vector<std::vector<std::string>> rows);
    // The tree and its index; prints "PTMap Object not found: " and gives
    // (null, -1) for an unknown name.
    std::pair<PaneTree*, int> GetPaneTree(const std::string& name);
    PaneTree* GetPaneTree(int index);
    std::vector<std::unique_ptr<PaneTree>>& GetAllPaneTrees() { return trees; }

    void GetDimensions(PaneTree* tree, const glm::vec2* size);
    void UpdateDimensions(PaneTree* tree);
    std::vector<TUI_PaneBase*> GetTUIVector(PaneTree* tree);
    std::vector<TUI_PaneBase*> GetAllTUIVector();
    static std::string FilterByMap(const std::string& name, const std::map<std::string, std::string>* map);

    // Creates a pane of class T under a unique name; null when the name is taken.
    template <class T>
    T* AddTUI(const std::string& name)
    {
        if (!ReserveName(name))
            return nullptr;
        auto pane = std::make_unique<T>(pipelineManager);
        T* raw = pane.get();
        Register(name, std::move(pane));
        return raw;
    }
    // Registers a pane made elsewhere (by a pane factory of a higher folder).
    TUI_PaneBase* AddTUIObject(const std::string& name, std::unique_ptr<TUI_PaneBase> pane);
    PipelineManager* GetPipelineManager() const { return pipelineManager; }
    TUI_PaneBase* GetTUI(const std::string& name);
    // Removes the pane from the registry; one with a running job is deleted
    // by ReleaseRetired once the job has ended, as the job still uses it, and
    // one removed while a walk is under way once the walk has ended.
    void RemoveTUI(const std::string& name);
    // Deletes the removed panes whose jobs have ended, unless panes are being
    // walked; the frame loop calls it.
    void ReleaseRetired();
    size_t RetiredCount() const { return retired.size(); }
    // Whether the pane was removed and waits to be deleted: a walk skips it.
    bool IsRetired(const TUI_PaneBase* pane) const;

    // Held while a frame draws the panes or a message goes round them: a
    // pane removed by what one of them does (a project opened from a menu,
    // a sheet deleted) stays alive, out of the registry, until the walk ends.
    class Walk {
    public:
        explicit Walk(PaneTreeManager& trees) : trees(trees) { ++trees.walks; }
        ~Walk() { --trees.walks; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        PaneTreeManager& trees;
    };

    // Called before a registered pane is deleted so the sheet layer can drop it
    // from the visible slots; the sheet registry fills it.
    std::function<void(TUI_PaneBase*)> onRemovePane;

    static bool IsNum(const std::string& text);
    static int StringToInt(const std::string& text);
    static float LengthFromPerc(std::string text, float total);
    static float ReverseNegative(std::string text, float total);
    void DimensionCrawl(int row, PaneTree* tree);
    void CrawlFloatingPane(PaneNode* parent, PaneNode* node);

    std::map<std::string, std::string> slotMap;

private:
    bool ReserveName(const std::string& name);
    void Register(const std::string& name, std::unique_ptr<TUI_PaneBase> pane);

    PipelineManager* pipelineManager;
    std::map<std::string, std::unique_ptr<TUI_PaneBase>> panes;
    std::vector<std::unique_ptr<TUI_PaneBase>> retired;
    int walks = 0;
    std::map<std::string, int> treeIndex;
    std::vector<std::unique_ptr<PaneTree>> trees;
};

} // namespace AppCore
