// A dashboard pane while the dashboard is open: the saved record plus its tree
// links, laid-out rectangle, type code and card, and the two tables that turn
// the names things are offered under into pane types.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneBase.h"

class DPaneCard;

class DPaneNode : public DPaneBase {
public:
    struct NodeType {
        std::string Name;
        // The pane type code, also the index of the pane's icon.
        int32_t IconIndex = -1;
        // 0 no sheet, 1 a worksheet, 2 a dataframe sheet, 3 a chart sheet.
        int32_t SheetKind = 0;
    };
    // The name a type is asked for by (a chart type, a sheet kind, a card
    // kind) to the pane type name.
    static const std::map<std::string, std::string> ConfigToType;
    // Pane type name to its code and sheet kind.
    static const std::map<std::string, NodeType> NodeTypesLookup;
    // The codes of the card types: two summary cards and the widget.
    static constexpr int32_t CalcCode = 13;
    static constexpr int32_t TextCode = 14;
    static constexpr int32_t WidgetCode = 22;

    DPaneNode() = default;
    DPaneNode(std::string name, std::string widthExp, std::string heightExp, std::string split, int32_t parent);
    // A node made from a saved record, with the own fields at their defaults.
    explicit DPaneNode(const DPaneBase& record);
    ~DPaneNode() override;
    // Copies share the card.
    DPaneNode(const DPaneNode&) = default;
    DPaneNode& operator=(const DPaneNode&) = default;
    DPaneNode(DPaneNode&&) noexcept = default;
    DPaneNode& operator=(DPaneNode&&) noexcept = default;

    // Gives the pane the type asked for by one of ConfigToType's names; false
    // (and nothing changed) for any other name.
    bool SetType(const std::string& askedName);
    // No type, no card, no sheet, no content; padding 0.05 and cross-linking on.
    void ClearType();
    // The card the type code calls for (none for codes without one).
    void MakeCard();
    // Code and card from the stored type name; an unknown name changes nothing.
    void SyncIconIndex();
    // Lets the card take over the pane's content.
    void SyncCard();

    int32_t Level = 0;
    // Ascending indices of the child panes, rebuilt from the parents.
    std::vector<int32_t> Children;
    int32_t IconIndex = -1;
    // Whether the pane explorer lists the children.
    bool Expanded = true;
    // A percentage size along the parent's split as a fraction; -1 for none.
    double Perc = -1.0;
    double X = 0.0;
    double Y = 0.0;
    double W = 0.0;
    double H = 0.0;
    bool Floating = false;
    // The content stream or attributes changed since a chart or card last took them over.
    bool ContentChanged = true;
    std::shared_ptr<DPaneCard> Card;
};
