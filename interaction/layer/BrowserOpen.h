// Opening a web page of the data server in the system browser: a published
// dashboard, a dashboard picked on the Browse page. A browser that cannot be
// started, or that exits at once with an error, is said on screen and in the
// log with the address, so the user can open it by hand.
#pragma once

#include <string>

namespace Blocks {

// The title and text of the box shown when the browser did not open address.
inline constexpr const char* kBrowserFailureTitle = "Web Page Not Opened";
std::string BrowserFailureText(const std::string& address);

// Hands the address to the desktop's opener on a worker (the opener may stay
// as long as the browser it starts, which must not hold the frame). When it
// fails, a warning with the address goes to the log and, on the main thread,
// the error box shows it and puts it on the clipboard. Without a pool the
// opener runs on the calling thread, which then shows the box itself.
void OpenInBrowser(const std::string& address);

} // namespace Blocks
