// Puts the real server connection into the program: its settings and user
// record in the application data hub, its status and close notices on the
// main thread, and the shell's disconnect and user-record seams.
#pragma once

class ServerConnect;

namespace AppCore {
class AppDataIO;
class PipelineManager;
} // namespace AppCore

// Before anything can connect: SERVER, the hub's server seam, the authority
// file and login path from the hub's settings, and the two notices, which
// reach the pipeline manager (PMPTR) on the main thread.
void InstallServer(ServerConnect& server, AppCore::AppDataIO& hub);
// Once the pipeline manager exists: its "Disconnect" message and the parts
// of a signed-in user that only the connection's record holds.
void AttachServerToShell(ServerConnect& server, AppCore::PipelineManager& shell);
