// The modal pop-ups: one per-frame dispatch that draws at most one of them
// (the exit question first, then the pop-up of the current focus), the
// titled frame and the message box they are drawn in, the generic error box,
// the packing and unpacking progress boxes, and the save-before-exit question
// with the answers it carries out.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace AppCore {
class WindowBase;
}

namespace Blocks {

// Button colours: label, border, fill, hovered fill, held fill.
extern const std::vector<int> kPrimaryButton;
extern const std::vector<int> kSecondaryButton;

// The overlay's per-frame entry, with the window's size.
void DrawModalPopUps(float width, float height);

// A titled frame of that size centred across the window (an outline only for
// a width above 0); returns its top-left corner.
glm::vec2 DrawBaseModalPopUp(const std::string& title, glm::vec2 size, float outlineWidth, int outlineColour);

// Opens the generic error box (focus 28) over the last pane.
void SetupGenericErrorDialog(const std::string& title, const std::string& message);
void DrawGenericError(float width, float height);
// The progress boxes of the registry's pack (focus 29) and unpack (31) jobs.
void DrawPackingProject(float width, float height);
void DrawUnPackingProject(float width, float height);

class ExitPopUp {
public:
    enum Button { Save = 0, DontSave = 1, Cancel = 2 };

    // The window's first close request: the question takes focus 1000 "Exit".
    static void Open(AppCore::WindowBase& window);

    // Draws the question while the window's close state is 1 or 2 (2 flashes
    // its outline for 300 ms) and follows a pack job that "Save" started.
    void Draw(AppCore::WindowBase& window, glm::vec2 display);
    void Answer(AppCore::WindowBase& window, Button button);
    // After "Save" packed a never-saved project: quits once the job has
    // written the archive; a failed pack puts the question back with its error.
    void FollowPackJob(AppCore::WindowBase& window);

    bool waitingForPack = false;
    // The last failure shown under the question ("" none).
    std::string error;

private:
    static void ShutDown(AppCore::WindowBase& window);
};

} // namespace Blocks
