// Xlib's handlers of a lost display connection, held apart from the rest of
// the window code: Xlib's header defines names (Window, None, Status) that
// other headers use.
#include "app/DisplayLoss.h"

#include "core/basics/Report.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

namespace AppCore {

namespace {

// Xlib's first word on the loss, before the exit handler: said by the exit
// handler instead, so the console and the day's log carry one line.
int QuietIOError(Display*) { return 0; }

// Said, then the process ends at once: static destructors and exit handlers
// would tear down what the program's threads still use, and no frame can be
// drawn or anything saved without the display.
void OnDisplayLost(Display* display, void*)
{
    const char* name = display ? DisplayString(display) : nullptr;
    Report::Error(std::string("The connection to the display") + (name && *name ? std::string(" ") + name : "") +
                  " was lost (its X server ended, or the link to it dropped): Tarvo ends; the next start offers to "
                  "recover the project");
    ::_exit(kDisplayLostStatus);
}

void Watch(Display* display)
{
    XSetIOErrorHandler(&QuietIOError);
    XSetIOErrorExitHandler(display, &OnDisplayLost, nullptr);
}

} // namespace

void WatchDisplayLoss()
{
    if (Display* display = glfwGetX11Display())
        Watch(display);
}

void WatchOtherDisplay(void* xDisplay)
{
    if (xDisplay)
        Watch(static_cast<Display*>(xDisplay));
}

} // namespace AppCore
