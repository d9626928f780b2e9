// A page form for one chart-page section, built open, on the pages' hub.
#pragma once

#include "pages/frame/PagesFixture.h"

#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIFormCollapser.h"

namespace pages_test {

class ChartSectionTest : public PagesTest {
protected:
    Blocks::PropertyPage page{"Chart Settings", false, {0, 0}, {300, 600}, 0};
    UILib::UIFormCollapserButton* header = nullptr;
    bool changed = false;

    // A fresh page form for a section.
    UILib::UIForm* NewForm()
    {
        page.DeletePPGForm();
        return page.MakeNewForm(0);
    }
    // The section's header, opened as a click on it would.
    void Opened(UILib::UIFormCollapserButton* made)
    {
        header = made;
        header->SetState(true, false);
    }
    void TearDown() override
    {
        page.DeletePPGForm();
        PagesTest::TearDown();
    }
};

} // namespace pages_test
