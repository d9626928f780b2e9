// Losing the display (the X server ends, a desktop session closes, an ssh -X
// link drops) ends the program with a line in its log and no core. Xlib's
// own handler would call exit() from inside the frame loop while the
// program's threads still run, and the teardown that runs then aborts; the
// run status is left as it is, so the next start offers the project again.
#pragma once

namespace AppCore {

// The exit status of a program that lost its display (Xlib's own).
inline constexpr int kDisplayLostStatus = 1;

// Takes over the loss of the window system's display connection; call once
// the window system is up. Nothing happens away from X11.
void WatchDisplayLoss();
// The same for another connection to the display (xDisplay: an Xlib
// Display*), for a toolkit that opened one of its own and put its own
// handler in place of this one.
void WatchOtherDisplay(void* xDisplay);

} // namespace AppCore
