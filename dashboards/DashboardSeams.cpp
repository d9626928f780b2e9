// The card factory seam and its stand-in.
#include "dashboards/DashboardSeams.h"

namespace {

// The card base as it stands: nothing to take over, nothing drawn.
class PlainCard : public virtual DPaneCard {
public:
    void SyncCard(DPaneNode&) override {}
    void DrawCard(const ImRect&, float) override {}
};

StandInCards& StandIn()
{
    static StandInCards cards;
    return cards;
}

DashCardFactory* installed = nullptr;

} // namespace

std::shared_ptr<DPaneCard> StandInCards::MakeSummaryCard(DPaneNode&) { return std::make_shared<PlainCard>(); }

std::shared_ptr<DPaneCard> StandInCards::MakeWidgetCard(DPaneNode&) { return std::make_shared<PlainCard>(); }

DashCardFactory& DashCards() { return installed ? *installed : StandIn(); }

void InstallDashCards(DashCardFactory* factory) { installed = factory; }

bool DashCardsAreStandIn() { return installed == nullptr; }
