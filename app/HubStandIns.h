// Stand-ins for the subsystems the application data hub reaches through
// app/HubSeams.h, used until each subsystem is built and installs itself.
// This is the one list of them:
//   StandInProject   for the sheet registry's project until a
//                    Blocks::SheetManager is installed (AppDataIO::InstallSheets):
//                    folder and unsaved flag as last set, nothing else.
//   StandInFrameHooks for the per-frame hooks of the cell input (and of the
//                    sheet registry until it is installed): they do nothing.
// Hub members of those subsystems that the hub only holds ( cell
// and chart input, multi-cell change, tab manager and transformer, format
// code and decoder, tile cache, tip manager, recipe manager, global graph,
// scroll-bar looks) are added to the hub with them. The focus manager and
// the property pages have no stand-in: until their layer is installed
// (AppDataIO::InstallPages) the hub has no pages and no focus to run.
#pragma once

#include "app/HubSeams.h"

#include <string>

namespace AppCore {

class StandInProject : public ProjectLink {
public:
    std::string ProjectFolder() const override { return Folder; }
    bool HasUnsavedChanges() const override { return Unsaved; }
    std::string WindowTitle() const override { return "Tarvo - " + Folder; }

    std::string Folder;
    bool Unsaved = false;
};

class StandInFrameHooks : public FrameHooks {
public:
    void PreRenderSetup() override {}
    void PostRenderSetup() override {}
};

} // namespace AppCore
