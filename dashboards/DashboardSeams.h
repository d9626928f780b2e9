// What the dashboard panes need of the cards not built yet. This is the one
// list of the dashboard folder's stand-ins:
//   StandInCards   for the summary card and the widget card: every card pane
//                  gets the plain card, which draws nothing and has no value.
#pragma once

#include <memory>

#include "dashboards/DPaneCard.h"

class DPaneNode;

// Makes the card of a card pane; the new card takes over the pane's content.
class DashCardFactory {
public:
    virtual ~DashCardFactory() = default;
    virtual std::shared_ptr<DPaneCard> MakeSummaryCard(DPaneNode& node) = 0;
    virtual std::shared_ptr<DPaneCard> MakeWidgetCard(DPaneNode& node) = 0;
};

class StandInCards : public DashCardFactory {
public:
    std::shared_ptr<DPaneCard> MakeSummaryCard(DPaneNode& node) override;
    std::shared_ptr<DPaneCard> MakeWidgetCard(DPaneNode& node) override;
};

// The installed factory (the stand-in until one is installed; null restores it).
DashCardFactory& DashCards();
void InstallDashCards(DashCardFactory* factory);
bool DashCardsAreStandIn();
