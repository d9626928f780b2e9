// Layout descriptions to pane trees, rectangles, and the pane registry.
#include "app/c_PaneTreeManager.h"
#include "core/basics/Report.h"
#include "data/looks/PaneSizeText.h"
#include "core/basics/PrintfText.h"

#include <fast_float/fast_float.h>
#include <algorithm>

#include <cmath>
#include <cstdio>

namespace AppCore {

namespace {

// 0.01 as a 32-bit float, widened: the layouts' percentages use this factor,
// so 50% of 3 pixels rounds to 1.
constexpr double kPercent = 0.009999999776482582;

std::string RemoveAll(std::string text, char c)
{
    std::string out;
    for (char ch : text)
        if (ch != c)
            out += ch;
    return out;
}

// The number a text begins with, read as a 32-bit float; 0 when none.
float LeadingFloat(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    float value = 0;
    auto result = fast_float::from_chars(first, last, value);
    return result.ec == std::errc() ? value : 0.0f;
}

double RoundHalfAway(double v) { return std::round(v); }

} // namespace

PaneTreeManager::PaneTreeManager(PipelineManager* pipelineManager) : pipelineManager(pipelineManager) {}

PaneTreeManager::~PaneTreeManager()
{
    panes.clear();
    trees.clear();
}

bool PaneTreeManager::IsNum(const std::string& text) { return PaneSizeText::IsNumber(text); }

int PaneTreeManager::StringToInt(const std::string& text)
{
    if (!IsNum(text)) {
        Report::Warning(PrintfText("Window Layout, includes invalid characters: %s", text.c_str()));
        return 0;
    }
    // The integer part only: "12.7" counts 12.
    long long whole = 0;
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > 2147483647LL)
            return negative ? -2147483647 - 1 : 2147483647;
    }
    return static_cast<int>(negative ? -whole : whole);
}

float PaneTreeManager::LengthFromPerc(std::string text, float total)
{
    std::string rest = RemoveAll(text, '%');
    if (!IsNum(rest)) {
        Report::Error(PrintfText("Assert: Window Layout, includes invalid percentage string: %s", text.c_str()));
        return 0.0f;
    }
    double number = LeadingFloat(rest);
    return static_cast<float>(RoundHalfAway(number * kPercent * total));
}

float PaneTreeManager::ReverseNegative(std::string text, float total)
{
    std::string rest = RemoveAll(text, '-');
    if (!IsNum(rest)) {
        Report::Error(PrintfText("Assert: Window Layout, includes invalid percentage string: %s", text.c_str()));
        return total;
    }
    return total - LeadingFloat(rest);
}

void PaneTreeManager::AddPaneTree(std::string name, bool, std::vector<std::vector<std::string>> rows)
{
    if (treeIndex.count(name)) {
        Report::Warning(PrintfText("PTMap already contains %s", name.c_str()));
        return;
    }
    auto tree = std::make_unique<PaneTree>();
    tree->name = name;
    for (auto& row : rows) {
        if (row.size() != 8) {
            Report::Warning(PrintfText("Window Layout, a row must hold 8 texts: %s", row.empty() ? "" : row[0].c_str()));
            continue;
        }
        PaneNode node;
        node.name = row[0];
        node.parentName = row[1];
        node.widthText = row[2];
        node.heightText = row[3];
        node.split = row[4];
        node.mode = row[5];
        node.posXText = row[6];
        node.posYText = row[7];
        node.floating = !row[6].empty() || !row[7].empty();
        if (node.floating) {
            node.floatWidthText = row[2];
            node.floatHeightText = row[3];
        }
        tree->nodes.push_back(std::move(node));
        ++tree->nodeCount;
    }
    auto& nodes = tree->nodes;
    for (int i = 0; i < tree->nodeCount; ++i)
        tree->nodeIndex.emplace(nodes[i].name, i);
    for (int i = 1; i < tree->nodeCount; ++i) {
        auto it = tree->nodeIndex.find(nodes[i].parentName);
        nodes[i].parentIndex = (it == tree->nodeIndex.end() || it->second == i) ? 0 : it->second;
    }
    // The root has no parent; a row whose parents never reach the root (a
    // cycle in the description) hangs under the root instead.
    if (!nodes.empty())
        nodes[0].parentIndex = -1;
    for (int i = 1; i < tree->nodeCount; ++i) {
        int at = i, steps = 0;
        while (at > 0 && steps <= tree->nodeCount) {
            at = nodes[at].parentIndex;
            ++steps;
        }
        if (at != 0) {
            Report::Warning(PrintfText("Window Layout, a row's parents form a cycle: %s", nodes[i].name.c_str()));
            nodes[i].parentIndex = 0;
        }
    }
    for (int i = 0; i < tree->nodeCount; ++i)
        if (nodes[i].parentIndex != -1)
            nodes[nodes[i].parentIndex].children.push_back(i);
    treeIndex[name] = static_cast<int>(trees.size());
    trees.push_back(std::move(tree));
}

std::pair<PaneTree*, int> PaneTreeManager::GetPaneTree(const std::string& name)
{
    auto it = treeIndex.find(name);
    if (it == treeIndex.end()) {
        Report::Warning(PrintfText("PTMap Object not found: %s", name.c_str()));
        return {nullptr, -1};
    }
    return {trees[it->second].get(), it->second};
}

PaneTree* PaneTreeManager::GetPaneTree(int index)
{
    if (index < 0 || index >= static_cast<int>(trees.size()))
        return nullptr;
    return trees[index].get();
}

void PaneTreeManager::GetDimensions(PaneTree* tree, const glm::vec2* size)
{
    if (!tree || tree->nodes.empty() || !size)
        return;
    tree->nodes[0].rect = {0, 0, size->x, size->y};
    DimensionCrawl(0, tree);
}

void PaneTreeManager::DimensionCrawl(int row, PaneTree* tree)
{
    PaneNode& parent = tree->nodes[row];
    if (parent.children.empty())
        return;
    const bool sideBySide = parent.split == "x";
    const float total = sideBySide ? parent.rect.width : parent.rect.height;
    auto lengthText = [&](const PaneNode& n) -> const std::string& { return sideBySide ? n.widthText : n.heightText; };

    int shares = 0;
    double reserved = 0;
    for (int c : parent.children) {
        PaneNode& child = tree->nodes[c];
        if (child.floating) {
            CrawlFloatingPane(&parent, &child);
            continue;
        }
        const std::string& text = lengthText(child);
        if (text == "*") {
            ++shares;
        } else if (text.find('%') == std::string::npos) {
            if (IsNum(text))
                reserved += StringToInt(text);
            else
                Report::Warning(PrintfText("Window Layout, includes invalid characters: %s", text.c_str()));
        } else {
            std::string rest = RemoveAll(text, '%');
            if (IsNum(rest))
                child.fraction = static_cast<double>(LeadingFloat(rest)) * kPercent;
            else
                Report::Warning(PrintfText("Window Layout, includes invalid percentage string: %s", text.c_str()));
            // A percentage that never was valid reserves nothing.
            if (child.fraction >= 0)
                reserved += RoundHalfAway(static_cast<double>(total) * child.fraction);
        }
    }
    const float share = shares > 0 ? static_cast<float>(total - reserved) / static_cast<float>(shares) : 0.0f;

    float cx = parent.rect.x, cy = parent.rect.y;
    for (int c : parent.children) {
        PaneNode& child = tree->nodes[c];
        float length = 0;
        if (!child.floating) {
            const std::string& text = lengthText(child);
            if (text == "*")
                length = share;
            else if (child.fraction == -1.0)
                length = LeadingFloat(text);
            else
                length = static_cast<float>(RoundHalfAway(static_cast<double>(total) * child.fraction));
            if (sideBySide)
                child.rect = {cx, cy, length, parent.rect.height};
            else
                child.rect = {cx, cy, parent.rect.width, length};
        }
        DimensionCrawl(c, tree);
        if (sideBySide)
            cx += length;
        else
            cy += length;
    }
}

void PaneTreeManager::CrawlFloatingPane(PaneNode* parent, PaneNode* node)
{
    auto size = [](const std::string& text, float full) {
        if (text == "*")
            return full;
        if (text.find('%') == std::string::npos)
            return LeadingFloat(text);
        return LengthFromPerc(text, full);
    };
    auto position = [](const std::string& text, float room) {
        if (text == "*")
            return room;
        float v;
        if (text.find('%') != std::string::npos)
            v = LengthFromPerc(text, room);
        else if (text.find('-') != std::string::npos)
            v = ReverseNegative(text, room);
        else
            v = LeadingFloat(text);
        return v > room ? room : v;
    };
    float w = size(node->floatWidthText, parent->rect.width);
    float h = size(node->floatHeightText, parent->rect.height);
    float x = position(node->posXText, parent->rect.width - w) + parent->rect.x;
    float y = position(node->posYText, parent->rect.height - h) + parent->rect.y;
    node->rect = {x, y, w, h};
}

std::string PaneTreeManager::FilterByMap(const std::string& name, const std::map<std::string, std::string>* map)
{
    if (map) {
        auto it = map->find(name);
        if (it != map->end())
            return it->second;
    }
    return name;
}

void PaneTreeManager::UpdateDimensions(PaneTree* tree)
{
    if (!tree)
        return;
    for (const PaneNode& node : tree->nodes) {
        TUI_PaneBase* pane = GetTUI(FilterByMap(node.name, &slotMap));
        if (!pane)
            continue;
        pane->UpdateDimensions(node.rect.x, node.rect.y, node.rect.width, node.rect.height);
        pane->UpdateMode(node.mode);
    }
}

std::vector<TUI_PaneBase*> PaneTreeManager::GetTUIVector(PaneTree* tree)
{
    std::vector<TUI_PaneBase*> out;
    if (!tree)
        return out;
    for (const PaneNode& node : tree->nodes)
        if (TUI_PaneBase* pane = GetTUI(FilterByMap(node.name, &slotMap)))
            out.push_back(pane);
    return out;
}

std::vector<TUI_PaneBase*> PaneTreeManager::GetAllTUIVector()
{
    std::vector<TUI_PaneBase*> out;
    for (auto& [name, pane] : panes)
        out.push_back(pane.get());
    return out;
}

bool PaneTreeManager::ReserveName(const std::string& name)
{
    if (panes.count(name)) {
        Report::Error(PrintfText("Assert: PaneTreeManager map already has object with name %s", name.c_str()));
        return false;
    }
    return true;
}

TUI_PaneBase* PaneTreeManager::AddTUIObject(const std::string& name, std::unique_ptr<TUI_PaneBase> pane)
{
    if (!pane || !ReserveName(name))
        return nullptr;
    TUI_PaneBase* raw = pane.get();
    Register(name, std::move(pane));
    return raw;
}

void PaneTreeManager::Register(const std::string& name, std::unique_ptr<TUI_PaneBase> pane)
{
    pane->name = name;
    panes[name] = std::move(pane);
}

TUI_PaneBase* PaneTreeManager::GetTUI(const std::string& name)
{
    auto it = panes.find(name);
    return it == panes.end() ? nullptr : it->second.get();
}

void PaneTreeManager::RemoveTUI(const std::string& name)
{
    auto it = panes.find(name);
    if (name.empty() || it == panes.end())
        return;
    if (it->second && onRemovePane)
        onRemovePane(it->second.get());
    if (it->second && (walks > 0 || it->second->HasRunningJob()))
        retired.push_back(std::move(it->second));
    panes.erase(it);
    ReleaseRetired();
}

void PaneTreeManager::ReleaseRetired()
{
    if (walks > 0)
        return;
    std::erase_if(retired, [](const std::unique_ptr<TUI_PaneBase>& pane) { return !pane->HasRunningJob(); });
}

bool PaneTreeManager::IsRetired(const TUI_PaneBase* pane) const
{
    return std::any_of(retired.begin(), retired.end(),
                       [pane](const std::unique_ptr<TUI_PaneBase>& held) { return held.get() == pane; });
}

} // namespace AppCore
