// The save-before-exit question the window shows after a close request, and
// the answers it carries out: save (a never-saved project is packed into a
// ".tvo" first, and the program quits only once that archive is whole),
// don't save, cancel.
#pragma once

#include <string>

#include <glm/vec2.hpp>

namespace AppCore {
class WindowBase;
}

namespace Blocks {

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
