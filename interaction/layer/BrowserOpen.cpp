// The browser opener with its failure said.
#include "interaction/layer/BrowserOpen.h"

#include "core/system/FileLib.h"
#include "core/basics/Report.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "ui/context/UIStatus.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

// Main thread: the box with the address, the address on the clipboard and a
// line in the status bar.
void ShowFailure(const std::string& address)
{
    SetupGenericErrorDialog(kBrowserFailureTitle, BrowserFailureText(address));
    UILib::UISetClipboard(address);
    UILib::UISetFormattedTimedStatusMessage("The web browser did not open " + address, 0xFFFFFF, 0xFF0000, 0, 6.0,
                                            "");
}

void Open(const std::string& address, bool onPool)
{
    if (FLib::FLOpenWebLink(address))
        return;
    Report::Warning("The web browser could not be started, or it stopped at once with an error, for " + address +
                    ": open that address in a browser by hand");
    if (onPool && TPOOL)
        TPOOL->PushMainJob([address] { ShowFailure(address); });
    else
        ShowFailure(address);
}

} // namespace

std::string BrowserFailureText(const std::string& address)
{
    return "The web browser could not be started, or it stopped at once with an error.\nThe address is copied: "
           "paste it into a browser.\n" +
           address;
}

void OpenInBrowser(const std::string& address)
{
    if (TPOOL) {
        try {
            TPOOL->PushJob([address] { Open(address, true); });
            return;
        } catch (const std::exception&) {
            // A stopping pool: the opener runs here.
        }
    }
    Open(address, false);
}

} // namespace Blocks
