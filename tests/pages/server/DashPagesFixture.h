// The publish and browse pages against the test data server: a project with
// two dashboards and a worksheet, a signed-in connection whose peer lists
// dashboards on "GDL", and the web links the program hands to the desktop's
// opener, recorded instead of opened.
#pragma once

#include "pages/server/ServerPagesFixture.h"

#include "core/system/FileLib.h"
#include "pages/server/DashGroupList.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"

#include <atomic>
#include <mutex>

namespace pages_test {

using DashTexts = std::vector<std::string>;

class DashPagesTest : public ServerRequestTest {
protected:
    void SetUp() override
    {
        ServerRequestTest::SetUp();
        sheets = &Blocks::SheetManager::Install(*hub);
        {
            tarvo::test::StdoutCapture quiet;
            for (const char* name : {"Board", "Other"})
                ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, name, -1),
                          name);
            sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        }
        FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            std::lock_guard<std::mutex> lock(openedLock);
            opened.push_back(argv.empty() ? "" : argv.back());
            return openerStatus.load();
        });
        StartPeer(false, 0);
        ASSERT_TRUE(Connect());
    }
    void TearDown() override
    {
        FLib::SetLauncher({});
        ServerRequestTest::TearDown();
    }
    DashTexts Opened()
    {
        std::lock_guard<std::mutex> lock(openedLock);
        return opened;
    }
    // The links handed to the opener once there are count of them: the
    // opener runs on a worker.
    DashTexts OpenedWhen(size_t count)
    {
        EXPECT_TRUE(Pump([&] { return Opened().size() >= count; }));
        return Opened();
    }
    // The "GDL" requests the peer received so far.
    size_t ListRequests() const
    {
        size_t n = 0;
        for (const TestDataServer::Received& m : peer->Messages())
            n += m.func == "GDL";
        return n;
    }
    // Waits until the page is open, or the refusal is up and the poll is off.
    bool OpenedOrRefused(const std::string& pageName, const std::string& poll)
    {
        return Pump([&] {
            return Blocks::GetPpgIndex(pageName) >= 0 ||
                   (fm().HasFocus(28, "PopUp_GenericError") && !window.HasPoller(poll));
        });
    }
    // The list's shown dashboards, by their buttons' texts.
    static DashTexts Rows(const Blocks::DashListPPGData& d)
    {
        DashTexts out;
        for (const UILib::UIFormTextButton* b : d.dashButtons)
            out.push_back(b->text);
        return out;
    }
    // A text button of the page's form, by its text.
    UILib::UIFormTextButton* FindButton(const std::string& pageName, const std::string& text)
    {
        std::vector<UILib::UIFormItem*> stack{Page(pageName).form};
        while (!stack.empty()) {
            UILib::UIFormItem* item = stack.back();
            stack.pop_back();
            if (auto* form = dynamic_cast<UILib::UIForm*>(item))
                stack.insert(stack.end(), form->items.begin(), form->items.end());
            else if (auto* button = dynamic_cast<UILib::UIFormTextButton*>(item); button && button->text == text)
                return button;
        }
        ADD_FAILURE() << text;
        return nullptr;
    }
    // The user's pick in the group box: the page's next frame builds the
    // form anew, the one after lays it out.
    void PickGroup(Blocks::DashListPPGData& d, int group)
    {
        d.groupCombo->box.selected = group;
        Draw();
        Draw();
    }

    Blocks::SheetManager* sheets = nullptr;
    std::mutex openedLock;
    DashTexts opened;
    // What the recorded opener answers: 0 opened, else its failure status.
    std::atomic<int> openerStatus{0};
};

} // namespace pages_test
