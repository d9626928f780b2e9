// What the application data hub needs of the subsystems above it (sheet
// registry, focus and pages, server connection): narrow interfaces that those
// subsystems fill in. Until they do, the hub uses the stand-ins of
// app/HubStandIns.h; the sheet registry installs itself with
// AppDataIO::InstallSheets, the server connection with
// AppDataIO::InstallServer, the focus and page layer with
// AppDataIO::InstallPages.
#pragma once

#include "client/ServerLink.h"

#include <string>
#include <vector>

namespace AppCore {

// The open project as the run-status file records it.
class ProjectLink {
public:
    virtual ~ProjectLink() = default;
    // The current project folder.
    virtual std::string ProjectFolder() const = 0;
    // Whether the project has changes that are not saved.
    virtual bool HasUnsavedChanges() const = 0;
    // The window's title for the project: "Tarvo - " and the name it is
    // saved by, with " (unsaved project)" while the user never saved it.
    virtual std::string WindowTitle() const = 0;
};

// A long-lived manager with work before and after each frame is drawn.
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    virtual void PreRenderSetup() = 0;
    virtual void PostRenderSetup() = 0;
};

// The focus manager and the property pages (the page vector with its
// manager) as the hub owns them. Its frame hooks run the page manager's, then
// the focus manager's; the frame loop hands it page messages and the fit of
// the pages after a change of the UI scale.
class PageLayer : public FrameHooks {
public:
    // Delivered at once to the open pages.
    virtual void SendPPGMessage(const std::string& message, const std::vector<std::string>& args) = 0;
    // Delivered when the pages are next drawn.
    virtual void QueuePPGMessage(const std::string& message, const std::vector<std::string>& args) = 0;
    // Moves every page back into the window.
    virtual void FitPPGs() = 0;
};

// The sheet registry (Blocks::SheetManager) as the hub owns it: the open
// project and per-frame hooks in one object.
class SheetRegistry : public ProjectLink, public FrameHooks {
public:
    // A path dropped on the window: a project folder, a ".tvo" archive or a
    // delimited text file.
    virtual void ImportFromPath(const std::string& path) = 0;
};

// A copied block of worksheet cells; the hub owns the one on the clipboard.
class ClipboardBlock {
public:
    virtual ~ClipboardBlock() = default;
};

} // namespace AppCore
