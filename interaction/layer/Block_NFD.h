// Modal desktop file dialogs on GTK 3: open a file, save a file, save a
// folder (a project is a folder) and pick a folder. Each blocks on the main
// thread and returns the chosen path with '/' separators, or "" when the user
// cancels. Tests answer them through a scripted answer instead of a window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Blocks {

enum class FileDialogKind { OpenFile, SaveFile, SaveFolder, PickFolder };

// What a dialog was asked to show: its kind, the filter spec ("csv,tsv,txt"
// or ""), the folder it starts in ("" none) and the proposed name.
struct FileDialogRequest {
    FileDialogKind Kind = FileDialogKind::OpenFile;
    std::string Filter;
    std::string Folder;
    std::string Name;
};

// When a saved file's name gets the filter's extension: whenever its own
// extension differs ("a.zip" becomes "a.zip.tvo", so a project archive is
// always found again), or only when it has none (a CSV export kept as "a.txt").
enum class SaveExtensionRule { AppendWhenDifferent, AppendWhenMissing };

// The four dialogs.
std::string DrawOpenFileDialog(const std::string& filter, const std::string& defaultPath);
std::string DrawSaveFileDialog(const std::string& filter, const std::string& defaultPath,
                               const std::string& defaultName,
                               SaveExtensionRule rule = SaveExtensionRule::AppendWhenDifferent);
std::string DrawSaveFolderDialog(const std::string& defaultPath, const std::string& defaultName);
std::string DrawPickFolderDialog(const std::string& defaultPath);

// True from entry to return of a dialog: the frame loop draws nothing meanwhile.
bool FileDialogIsOpen();

// Replaces the GTK window by an answer: the chosen path, or nullopt for a
// cancel. An empty function (the default) shows the real dialog.
void SetScriptedFileDialog(std::function<std::optional<std::string>(const FileDialogRequest&)> answer);

// The folder an open-file or pick-folder dialog starts in: the path itself
// when it is a folder, else its parent; "" when there is none.
std::string DialogStartFolder(const std::string& defaultPath);
// A saved file's path with the filter's extension added by the rule.
std::string WithFilterExtension(const std::string& path, const std::string& filter,
                                SaveExtensionRule rule = SaveExtensionRule::AppendWhenDifferent);

} // namespace Blocks
