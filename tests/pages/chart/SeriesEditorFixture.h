// The chart editor pages over a project folder with a data sheet "Sales"
// and chart sheets whose chart files the tests write and read back.
#pragma once

#include "pages/frame/DataSheetFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/c_UndoManager.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

namespace pages_test {

class SeriesEditorTest : public DataSheetPagesTest {
protected:
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::filesystem::path project = tarvo::test::ScratchDir("serieseditor");
        tarvo::test::StdoutCapture quiet;
        sheets->SetProjectFolder(project, "Editors");
        sheets->CreateProjectFolders();
    }
    void TearDown() override
    {
        pm.reset();
        DataSheetPagesTest::TearDown();
    }
    // The program's undo history, kept from here on by a pipeline manager
    // (without one, edits record nothing).
    AppCore::UndoManager& KeepUndoHistory()
    {
        if (!pm)
            pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        return pm->undoManager;
    }
    // The chart file's bytes.
    std::string ChartBytes(const std::string& name)
    {
        std::ifstream in(ChartPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The edit that changed the chart file from `before` is the history's
    // one step: undo gives back before's exact bytes and redo the edited
    // ones, each followed by a frame in which the open page shows the file
    // again (`undone`, `redone` check it), and neither records a step.
    void ExpectOneExactUndoStep(AppCore::UndoManager& history, const std::string& name, const std::string& before,
                                const std::function<void()>& undone, const std::function<void()>& redone)
    {
        const std::string after = ChartBytes(name);
        ASSERT_NE(after, before) << "the edit was written";
        ASSERT_EQ(history.Size(), 1u);
        history.Undo();
        Draw();
        EXPECT_EQ(ChartBytes(name), before);
        undone();
        history.Redo();
        Draw();
        EXPECT_EQ(ChartBytes(name), after);
        redone();
        EXPECT_EQ(history.Size(), 1u) << "reading the file again records nothing";
    }
    // A chart sheet of that type whose chart file holds the records.
    template <class D, class F>
    void MakeChart(const std::string& name, const std::string& category, const ChartBase& details,
                   const std::vector<D>& series, const F& format)
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", category, details.Type}, name, -1), name);
        Blocks::ChartSConfig* config = sheets->GetHSheetP(name);
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(ChartPath(name), details, series, format));
    }
    std::string ChartPath(const std::string& name)
    {
        Blocks::ChartSConfig* config = sheets->GetHSheetP(name);
        return config ? sheets->GetFullPath(config->Path) : std::string();
    }
    template <class D, class F>
    void ReadChart(const std::string& name, ChartBase& details, std::vector<D>& series, F& format)
    {
        Blocks::SheetChart().ReadChartFile(ChartPath(name), details, series, format);
    }
    // The open page of that name and subject; null when there is none.
    Blocks::PropertyPage* Editor(const std::string& name, const std::string& subject)
    {
        for (int i : Blocks::GetPpgIndexes(name))
            if (pages()[size_t(i)].subject == subject && !pages()[size_t(i)].closing)
                return &pages()[size_t(i)];
        return nullptr;
    }
    // The centre of a button drawn at (right - 79 or - 158, bottom - 34), 70 x 25.
    static glm::vec2 ButtonCentre(const Blocks::PropertyPage& page, bool primary)
    {
        return page.pos + page.size - glm::vec2(primary ? 79.0f : 158.0f, 34.0f) + glm::vec2(35.0f, 12.5f);
    }

    std::unique_ptr<AppCore::PipelineManager> pm;
};

} // namespace pages_test
