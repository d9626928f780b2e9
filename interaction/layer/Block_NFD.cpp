// The file dialogs on GTK 3's file chooser, with the start-folder and
// extension rules the callers rely on, and the scripted answer for tests.
#include "interaction/layer/Block_NFD.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "app/DisplayLoss.h"
#include "core/system/ch_FileSystem.h"

namespace Blocks {

namespace {

bool dialogOpen = false;
std::function<std::optional<std::string>(const FileDialogRequest&)> scriptedAnswer;

struct OpenFlag {
    OpenFlag() { dialogOpen = true; }
    ~OpenFlag() { dialogOpen = false; }
};

// Without a session bus GSettings cannot reach dconf, and the file chooser
// prints a warning for every setting it reads or writes: the chooser keeps its
// settings in memory then (a user's own choice of backend stays). Set before
// GTK starts, once.
void KeepChooserSettingsInMemoryWithoutABus()
{
    static const bool once = [] {
        if (!std::getenv("GSETTINGS_BACKEND") && !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            ::setenv("GSETTINGS_BACKEND", "memory", 0);
        return true;
    }();
    (void)once;
}

void DrainGtkEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

// One "Files" entry with the listed extensions, then "All files"; none for an empty list.
void AddFilters(GtkFileChooser* chooser, const std::string& extensions)
{
    if (extensions.empty())
        return;
    GtkFileFilter* files = gtk_file_filter_new();
    gtk_file_filter_set_name(files, "Files");
    std::stringstream parts(extensions);
    std::string extension;
    while (std::getline(parts, extension, ','))
        if (!extension.empty())
            gtk_file_filter_add_pattern(files, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, files);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
}

// Runs a GTK file chooser; 1 with the path on accept, 2 on any other answer,
// 0 when GTK cannot start (no display).
int RunChooser(const FileDialogRequest& request, std::string& out)
{
    KeepChooserSettingsInMemoryWithoutABus();
    if (!gtk_init_check(nullptr, nullptr)) {
        Report::Error(PrintfText("NFD Error: %s", "GTK could not be initialised (no display)"));
        return 0;
    }
#ifdef GDK_WINDOWING_X11
    // GDK's own handler of a lost display, put in place for every connection,
    // ends the program without a word in its log.
    if (GdkDisplay* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display))
        AppCore::WatchOtherDisplay(gdk_x11_display_get_xdisplay(display));
#endif
    const char* title = "Open File";
    const char* accept = "_Open";
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    switch (request.Kind) {
    case FileDialogKind::OpenFile: break;
    case FileDialogKind::SaveFile:
        title = "Save File";
        accept = "_Save";
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        break;
    case FileDialogKind::SaveFolder:
        title = "Save Folder";
        accept = "_Save_Folder";
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        break;
    case FileDialogKind::PickFolder:
        title = "Select folder";
        accept = "_Select";
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        break;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.Kind != FileDialogKind::SaveFolder)
        AddFilters(chooser, request.Filter);
    if (!request.Folder.empty())
        gtk_file_chooser_set_current_folder(chooser, request.Folder.c_str());
    if (!request.Name.empty() && action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_current_name(chooser, request.Name.c_str());

    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    int result = 2;
    if (answer == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
            out = chosen;
            g_free(chosen);
            result = 1;
        }
    }
    DrainGtkEvents();
    gtk_widget_destroy(dialog);
    DrainGtkEvents();
    return result;
}

std::string Run(const FileDialogRequest& request)
{
    OpenFlag open;
    std::string chosen;
    if (scriptedAnswer) {
        if (std::optional<std::string> answer = scriptedAnswer(request))
            chosen = *answer;
    } else {
        RunChooser(request, chosen);
    }
    return chosen.empty() ? std::string() : FSFormattedPath(chosen);
}

} // namespace

std::string DialogStartFolder(const std::string& defaultPath)
{
    if (defaultPath.empty())
        return {};
    std::error_code error;
    const std::filesystem::path path(defaultPath);
    // A status that cannot be read counts as no folder: start in the parent.
    if (std::filesystem::is_directory(path, error))
        return path.string();
    return path.parent_path().string();
}

std::string WithFilterExtension(const std::string& path, const std::string& filter, SaveExtensionRule rule)
{
    if (path.empty() || filter.empty())
        return path;
    const std::string wanted = "." + filter;
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    if (rule == SaveExtensionRule::AppendWhenMissing)
        return extension.empty() ? path + wanted : path;
    return extension == wanted ? path : path + wanted;
}

std::string DrawOpenFileDialog(const std::string& filter, const std::string& defaultPath)
{
    return Run({FileDialogKind::OpenFile, filter, DialogStartFolder(defaultPath), {}});
}

std::string DrawSaveFileDialog(const std::string& filter, const std::string& defaultPath,
                               const std::string& defaultName, SaveExtensionRule rule)
{
    return WithFilterExtension(Run({FileDialogKind::SaveFile, filter, defaultPath, defaultName}), filter, rule);
}

std::string DrawSaveFolderDialog(const std::string& defaultPath, const std::string& defaultName)
{
    return Run({FileDialogKind::SaveFolder, {}, defaultPath, defaultName});
}

std::string DrawPickFolderDialog(const std::string& defaultPath)
{
    return Run({FileDialogKind::PickFolder, {}, DialogStartFolder(defaultPath), {}});
}

bool FileDialogIsOpen() { return dialogOpen; }

void SetScriptedFileDialog(std::function<std::optional<std::string>(const FileDialogRequest&)> answer)
{
    scriptedAnswer = std::move(answer);
}

} // namespace Blocks
