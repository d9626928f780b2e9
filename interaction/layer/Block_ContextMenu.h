// Right-click menus: the menu pop-up that draws whatever menu the UI library
// holds, and the dispatch of a chosen item by menu name. The add-sheet and
// sheet-tab menus are carried out here; the pane menus go to the panes as the
// message ("TUI", menu name, [item]).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Blocks {

void ProcessContextClick(std::string menu, std::string item);
void ProcessAddPlusOptions(const std::string& item);
void ProcessRClickTabOptions(const std::string& item);
// Asks whether to delete the named sheets (the yes/no question, focus 30)
// and deletes them on yes.
void AskToDeleteSheets(const std::vector<std::string>& names);

// Draws the open menu (focus 21) in a window of that size and hands a chosen
// item to its callback or to ProcessContextClick.
void DrawContextMenu(float width, float height);

// Where pane menus go: the frame loop's synchronous message delivery by
// default; tests may listen instead.
using PaneMessageSink =
    std::function<void(const std::string& target, const std::string& message, const std::vector<std::string>& args)>;
void SetPaneMessageSink(PaneMessageSink sink);
// Sends a message the way pane menus go (also the yes/no question's pending message).
void SendPaneMessage(const std::string& target, const std::string& message, const std::vector<std::string>& args);

} // namespace Blocks
