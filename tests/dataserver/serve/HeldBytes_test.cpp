// What requests hold past their making is charged to their account and to
// the server's bound before it is taken: the accounting itself, and the rows
// a page load of many charts over wide sheets holds (one chart's sheet at a
// time beyond what the chart cache keeps, or the chart refused saying why).
#include "StoreKinds.h"
#include "WebTestSupport.h"

#include "data/records/ChartTypeRecords.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/WebAdmission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using DataServer::HeldBytes;

TEST(HeldBytes, AnAccountHoldsAtMostItsShareWhatItMakesCounted)
{
    HeldBytes held(200, 40); // a bound far from full: only the shares count
    struct Step {
        int64_t account;
        uint64_t want, least, taken;
        const char* full; // what the refusal or the smaller room names, "" when taken whole
    };
    const Step steps[] = {
        {1, 30, 1, 30, ""},
        {1, 30, 1, 10, "this account holds"}, // the rest of its share
        {1, 5, 1, 0, "this account holds"}, // its share is taken
        {2, 40, 41, 0, "this account holds"}, // fewer than least free
        {2, 40, 40, 40, ""},
    };
    for (const Step& step : steps) {
        std::string why;
        EXPECT_EQ(held.Take(step.account, step.want, step.least, why), step.taken) << step.account << " " << step.want;
        if (*step.full) {
            EXPECT_NE(why.find(step.full), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, "") << step.account << " " << step.want;
        }
    }
    // Room being made in counts against the account's share and the bound.
    EXPECT_EQ(held.Held(1), 40u);
    EXPECT_EQ(held.HeldAll(), 80u);
    // Made, the things hold what they hold; the room not used is free again.
    held.Settle(1, 30, 12);
    held.Settle(1, 10, 0);
    held.Settle(2, 40, 40);
    EXPECT_EQ(held.Held(1), 12u);
    EXPECT_EQ(held.HeldAll(), 52u);
    std::string why;
    EXPECT_EQ(held.Take(1, 30, 1, why), 28u);
    held.Settle(1, 28, 28);
    // Given back, it is free again, and no account gives back more than it holds.
    held.Give(1, 25);
    held.Give(4, 50);
    EXPECT_EQ(held.Held(1), 15u);
    EXPECT_EQ(held.HeldAll(), 55u);
    EXPECT_EQ(held.Peak(), 80u);
    EXPECT_EQ(held.PeakOf(1), 40u);
    EXPECT_EQ(held.PeakOf(2), 40u);
}

// What all accounts hold and make never passes the bound: an account that
// holds some leaves a reserve for those that hold none, so another's unread
// replies never hold back one who holds nothing; a thing made past its room
// holds of the bound only what is free, its account alone charged the rest.
TEST(HeldBytes, TheBoundIsNeverPassedAndItsReserveIsForAccountsHoldingNone)
{
    HeldBytes held(100, 30); // a reserve of 30
    EXPECT_EQ(held.Reserve(), 30u);
    std::string why;
    const auto hold = [&](int64_t account, uint64_t want) {
        const uint64_t taken = held.Take(account, want, 1, why);
        held.Settle(account, taken, taken);
        return taken;
    };
    EXPECT_EQ(hold(1, 30), 30u);
    EXPECT_EQ(hold(2, 30), 30u);
    // Holding some, an account takes no more of the reserve.
    EXPECT_EQ(hold(1, 30), 0u);
    EXPECT_NE(why.find("this account holds"), std::string::npos) << why;
    EXPECT_EQ(hold(3, 30), 30u) << "one holding none takes the reserve";
    EXPECT_EQ(hold(4, 30), 10u) << "what is left of the bound, no more";
    EXPECT_EQ(held.HeldAll(), 100u);
    EXPECT_EQ(held.Take(4, 5, 1, why), 0u) << "its share has room, the bound none";
    EXPECT_NE(why.find("the server holds 1 MiB of its 1 MiB"), std::string::npos) << why;
    EXPECT_EQ(hold(5, 1), 0u) << "the bound is full";
    // A thing made past its room holds what it holds, but of the bound only
    // what was free: its account waits until it is read.
    held.Give(4, 10);
    const uint64_t room = held.Take(5, 4, 1, why);
    ASSERT_EQ(room, 4u);
    held.Settle(5, room, 25);
    EXPECT_EQ(held.HeldAll(), 100u);
    EXPECT_EQ(held.Held(5), 25u);
    EXPECT_EQ(held.Take(5, 1, 1, why), 0u);
    held.Give(5, 15); // what passed the bound goes back first
    EXPECT_EQ(held.HeldAll(), 100u);
    held.Give(5, 10);
    EXPECT_EQ(held.HeldAll(), 90u);
    EXPECT_EQ(held.Held(5), 0u);
    EXPECT_LE(held.Peak(), held.Bound());
    // Once the others read, the server takes more again.
    held.Give(2, 30);
    EXPECT_EQ(hold(1, 5), 0u) << "its share of 30 is held";
    EXPECT_EQ(hold(2, 5), 5u);
}

// However many accounts take, settle (some past their room) and give back at
// once, what all of them hold never passes the bound.
TEST(HeldBytes, ConcurrentTakersNeverPassTheBound)
{
    constexpr uint64_t kBound = 1000;
    HeldBytes held(kBound);
    std::atomic<bool> passed{false};
    std::atomic<int> running{0};
    std::vector<std::thread> takers;
    for (int64_t account = 0; account < 12; ++account)
        takers.emplace_back([&, account] {
            ++running;
            uint64_t seed = uint64_t(account) * 2654435761u + 1;
            std::vector<uint64_t> kept;
            for (int i = 0; i < 4000; ++i) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                std::string why;
                const uint64_t taken = held.Take(account, 1 + (seed >> 33) % 300, 1 + (seed >> 40) % 50, why);
                if (held.HeldAll() > kBound)
                    passed = true;
                if (taken > 0) {
                    // Some things come out larger than their room.
                    const uint64_t made =
                        (seed >> 20) % 4 == 0 ? taken + (seed >> 50) % 100 : (seed >> 24) % (taken + 1);
                    held.Settle(account, taken, made);
                    kept.push_back(made);
                }
                if (held.HeldAll() > kBound)
                    passed = true;
                if (!kept.empty() && ((seed >> 28) % 3 == 0 || kept.size() > 4)) {
                    held.Give(account, kept.front());
                    kept.erase(kept.begin());
                }
            }
            for (uint64_t bytes : kept)
                held.Give(account, bytes);
        });
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_FALSE(passed.load());
    EXPECT_LE(held.Peak(), kBound);
    EXPECT_GT(held.Peak(), kBound / 2) << "the takers came to hold much of the bound";
    EXPECT_EQ(held.HeldAll(), 0u) << "all given back";
    for (int64_t account = 0; account < 12; ++account)
        EXPECT_EQ(held.Held(account), 0u) << account;
}

TEST(HeldBytes, AnAccountsShareIsAQuarterOfTheBoundUnlessGiven)
{
    EXPECT_EQ(HeldBytes(400).Share(), 100u);
    EXPECT_EQ(HeldBytes(400, 300).Share(), 300u);
    EXPECT_EQ(HeldBytes(400, 900).Share(), 400u);
    EXPECT_EQ(HeldBytes(2).Share(), 1u);
}

// A dashboard of ten bar charts, each over its own live sheet of a table of
// 200-character texts, as wide as the cache's bound allows for about two.
class PageLoadHeld : public dstest::BothStores {
protected:
    static constexpr int64_t kRows = 20000;
    static constexpr int kCharts = 10;

    void SetUp() override
    {
        dstest::BothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::vector<std::vector<std::string>> rows;
        for (int64_t i = 0; i < kRows; ++i) {
            std::string label = std::to_string(i) + ":";
            label.resize(200, char('a' + i % 26));
            rows.push_back({label, std::to_string(i % 1000)});
        }
        std::string error;
        ASSERT_TRUE(store->WriteTable("main", "Wide", dstest::MakeTable({"Label", "Amount"}, {TypeText, TypeBigFloat}, rows),
                                      true, error))
            << error;
        using namespace dstest::web;
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        std::vector<ByteStream> panes = Streams(Pane("Dashboard", "800", "600", "x", -1));
        std::vector<std::pair<std::string, ByteStream>> charts;
        for (int k = 0; k < kCharts; ++k) {
            const std::string sheet = "Sheet" + std::to_string(k), chart = "Chart" + std::to_string(k);
            // Each its own statement, so that no two charts share their rows.
            AddLiveSheet(nodes, sheet, "main", "SELECT * FROM \"Wide\" WHERE \"Amount\" >= " + std::to_string(k));
            BarChartData bar;
            bar.Values = "=" + sheet + "!B:B";
            bar.Labels = "=" + sheet + "!A:A";
            charts.emplace_back(chart, ChartEntry("Bar", ChartBase("Bar", chart), std::vector<BarChartData>{bar},
                                                  BarChartFormat()));
            panes.push_back(Pane("Pane_" + chart, "*", "*", "", 0, "Bar", chart));
        }
        ASSERT_TRUE(DataServer::ReadDashboardDocument(DocumentBytes(std::move(panes), std::move(nodes), std::move(charts)),
                                                      document, error))
            << error;
    }

    // The bytes of one sheet's rows as a page load reads them.
    uint64_t OneSheet()
    {
        DataServer::ChartRowsCache cache;
        DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, &cache);
        sheets.Table("Sheet0");
        return cache.Bytes();
    }

    // The models of every chart pane, made in one pass charged to held.
    std::map<size_t, std::string> Load(HeldBytes& held, DataServer::ChartRowsCache& cache)
    {
        DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, &cache);
        DataServer::RowsCharge charge;
        charge.take = [&](uint64_t want, std::string& why) { return held.Take(7, want, 1, why); };
        charge.settle = [&](uint64_t taken, uint64_t bytes) { held.Settle(7, taken, bytes); };
        charge.give = [&](uint64_t bytes) { held.Give(7, bytes); };
        sheets.ChargeTo(charge);
        return DataServer::ChartPanesJson(document, sheets);
    }

    DataServer::DashboardDocument document;
};

TEST_P(PageLoadHeld, APageLoadHoldsOneChartsSheetAtATimeBeyondTheCache)
{
    const uint64_t sheet = OneSheet();
    ASSERT_GT(sheet, uint64_t(kRows) * 200);
    // The cache keeps about two of the ten sheets.
    DataServer::ChartRowsCache cache(sheet * 5 / 2);
    // The account may hold one sheet and a half: a reading takes what is
    // free of that before it reads, so a second sheet held beside the first
    // would be refused.
    HeldBytes held(sheet * 6, sheet * 3 / 2);
    const std::map<size_t, std::string> models = Load(held, cache);
    ASSERT_EQ(models.size(), size_t(kCharts));
    for (const auto& [pane, model] : models)
        EXPECT_NE(model.find("\"show\":\"chart\""), std::string::npos) << pane << ": " << model.substr(0, 300);
    // Each sheet was charged while its chart was made and let go after it,
    // though the ten together are four times the cache: the rows held and
    // the room taken to read them were never more than the share, which
    // two sheets would pass.
    EXPECT_LE(held.PeakOf(7), sheet * 3 / 2);
    EXPECT_GE(held.Peak(), sheet / 2);
    EXPECT_LE(held.Peak(), held.Share());
    EXPECT_EQ(held.Held(7), 0u);
    EXPECT_EQ(held.HeldAll(), 0u);
    EXPECT_LE(cache.Bytes(), sheet * 5 / 2);
    EXPECT_EQ(cache.Reads(), uint64_t(kCharts));
}

TEST_P(PageLoadHeld, ASheetPastWhatTheAccountMayHoldIsRefusedSayingWhy)
{
    const uint64_t sheet = OneSheet();
    DataServer::ChartRowsCache cache;
    struct Case {
        const char* what;
        uint64_t bound, heldBefore; // held by the account before the page load
        const char* says;
    };
    const Case cases[] = {
        {"a bound smaller than one sheet", sheet / 2, 0, "this page load could hold"},
        {"a share held by the account already", sheet * 8, sheet * 2, "this account holds"},
    };
    for (const Case& c : cases) {
        HeldBytes held(c.bound);
        if (c.heldBefore > 0) {
            std::string why;
            ASSERT_EQ(held.Take(7, c.heldBefore, c.heldBefore, why), c.heldBefore) << c.what << ": " << why;
            held.Settle(7, c.heldBefore, c.heldBefore);
        }
        const std::map<size_t, std::string> models = Load(held, cache);
        ASSERT_EQ(models.size(), size_t(kCharts)) << c.what;
        for (const auto& [pane, model] : models) {
            EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << c.what << ": " << model.substr(0, 300);
            EXPECT_NE(model.find(c.says), std::string::npos) << c.what << ": " << model.substr(0, 400);
            // The room it could have names the bound that made it smaller.
            EXPECT_EQ(model.find("of them now: )"), std::string::npos) << c.what << ": " << model.substr(0, 400);
        }
        // Nothing of the refused readings stays charged.
        EXPECT_EQ(held.Held(7), c.heldBefore) << c.what;
        EXPECT_LE(held.PeakOf(7), std::max(held.Share(), c.heldBefore)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PageLoadHeld, ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
