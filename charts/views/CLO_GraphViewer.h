// The layout of the graph viewer: the project's data graph as a top-down
// tree of boxes, the root at the top and one box per dataframe node below,
// each sized from its sheet name and step text. Boxes are placed level by
// level from the deepest up, a parent centred over its children and no two
// boxes of a level closer than NodeSpacing.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CLO_Base.h"

class GlobalGraph;

class CLO_GraphViewer : public virtual CLO_Base {
public:
    struct Node {
        int32_t Index = 0;
        std::string Name;
        std::string Text;
        glm::vec2 Pos{0.0f, 0.0f};
        glm::vec2 Size{0.0f, 0.0f};
        Node* Parent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;
        // The boxes placed just before and after this one on its level.
        Node* Left = nullptr;
        Node* Right = nullptr;
        int32_t Depth = 0;
        // The box on screen, written by the drawer each frame.
        ImRect ScreenRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        // Where a failed move puts the box back.
        glm::vec2 SavedPos{0.0f, 0.0f};

        float RightEdge() const { return Pos.x + Size.x; }
        // Pos = SavedPos for this node and every node below it.
        void RestorePos();
    };
    // A level is a list of groups; a null entry keeps a column free below a leaf.
    using Group = std::vector<Node*>;
    using Level = std::vector<Group>;

    CLO_GraphViewer(Blocks::ChartSConfig* config, int paneId);
    ~CLO_GraphViewer() override;

    void Init() override;
    CLO_GraphViewer* GetSelf() override { return this; }

    // Builds the tree from the graph and lays it out.
    void GenerateTree(GlobalGraph& graph);
    glm::vec2 BoxDim(const std::string& name, const std::string& text) const;
    // Frees the node and everything below it, then the levels.
    void ClearNode(Node* node);
    // The node a slot of a level stands for: a placeholder's leaf above it.
    Node* FindNode(int level, int slot) const;
    void ProcessNode(GlobalGraph& graph, int depth, int index, Node* parent);
    void InvertNodeTree(Node* node, int level);
    // Moves the box (with everything below it) so that its centre is at cx;
    // all or nothing, true when it ends there.
    bool AlignNode(Node* node, float cx);
    bool AlignChildren(std::vector<std::unique_ptr<Node>>& children, float cx);

    std::unique_ptr<Node> Root;
    glm::vec2 TreeSize{0.0f, 0.0f};
    float NameFontSize = 20.0f;
    float TextFontSize = 17.0f;
    float LineGap = 10.0f;
    float Inset = 7.0f;
    float IconSpace = 15.0f;
    int32_t NameFont = 0;
    int32_t TextFont = 0;
    float NameFontScale = 1.0f;
    float TextFontScale = 1.0f;
    float NodeSpacing = 20.0f;
    float LevelSpacing = 20.0f;
    int32_t MaxDepth = 0;
    std::vector<Level> Levels;

private:
    // Graph nodes already in the tree: a graph that is not a tree cannot
    // make the walk loop or show a node twice.
    std::vector<bool> Visited;

    void PlaceDeepestLevel(std::vector<std::pair<float, float>>& spans, std::vector<float>& heights);
    void PlaceLevel(int level, std::vector<std::pair<float, float>>& spans, std::vector<float>& heights);
    void PlaceVertically(const std::vector<float>& heights);
};
