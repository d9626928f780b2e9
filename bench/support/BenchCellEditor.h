// The cell editor over a worksheet for the benchmarks of typing into a cell:
// sheet "Calc" of a new project under a scratch home, its pane shown in slot
// 0 of a 1280 x 800 headless UI, and a frame that draws the pane and then the
// editor, as the overlay does.
#pragma once

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// HOME set to a fresh folder for the bench's life, removed after everything
// in it is closed (it is the first member of its owner).
struct BenchScratchHome {
    explicit BenchScratchHome(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder / "Documents");
        setenv("HOME", folder.c_str(), 1);
    }
    ~BenchScratchHome() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

struct BenchCellEditor {
    explicit BenchCellEditor(const std::string& name)
        : home(name), hub("tarvo"), ctx(UILib::UICreateContext()),
          io(BenchUiWindowContext(ctx, 1280, 800)), sheets(Blocks::SheetManager::Install(hub)), pm("Tarvo", hub)
    {
        std::fflush(stdout);
        sheets.Init();
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Calc", -1);
        sheets.Tiles().Connect("Calc", 40, 200);
        pm.layoutManager.InitLayouts();
        sheets.SetLayouts(&pm.layoutManager);
        pane = AppCore::WorkSheet::GetWorkSheetPtr(sheets.GetWSheetP("Calc"), true);
        pane->UpdateDimensions(0, 0, 1280, 800);
        pane->InitPane(0);
        Blocks::SetCI(&input);
    }
    ~BenchCellEditor()
    {
        input.ExitFocus(true);
        Blocks::SetCI(nullptr);
        UILib::UIDestroyContext(ctx);
        pool.JoinThreads();
    }
    BenchCellEditor(const BenchCellEditor&) = delete;
    BenchCellEditor& operator=(const BenchCellEditor&) = delete;

    void Frame()
    {
        BenchBeginWindowFrame();
        input.PreRenderSetup();
        pane->DrawPane();
        input.Draw(false);
        ImGui::End();
        ImGui::Render();
        UILib::UIClearFrame();
    }
    // A keystroke: a frame with the key pressed (and its character, when
    // not 0), then one with it released.
    void Keystroke(int key, unsigned character)
    {
        UILib::UIRecordKey(key, GLFW_PRESS);
        if (character)
            UILib::UIRecordChar(character);
        Frame();
        UILib::UIRecordKey(key, GLFW_RELEASE);
        Frame();
    }
    // A1 made the active cell and its editor opened, as a click there and a
    // key do.
    void EditA1()
    {
        Blocks::WS_SetActiveCell({0, 1}, pane->State);
        pane->State.CellSelections = {{0, 1, 0, 1}};
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    }

    BenchScratchHome home;
    // One worker, installed as the process's pool while the editor lives.
    struct OneWorker {
        ch_ThreadPool pool{1};
        OneWorker() { SetTPOOL(&pool); }
        ~OneWorker() { SetTPOOL(nullptr); }
    } worker;
    ch_ThreadPool& pool = worker.pool;
    AppCore::AppDataIO hub;
    UILib::UILibContext* ctx;
    ImGuiIO& io;
    Blocks::SheetManager& sheets;
    AppCore::PipelineManager pm;
    AppCore::WorkSheet* pane = nullptr;
    Blocks::CellInput input;
};
