// What the application data hub knows of the program's one connection to
// the data server: the signed-in user and the way to connect. The client
// fills it in; the hub (app/HubSeams.h) holds it.
#pragma once

#include <cstdint>
#include <string>

namespace AppCore {

// The signed-in user of the server connection.
struct ServerUserRecord {
    int LoginKind = 0; // 1 user name and password, 2 browser sign-in
    bool SignedIn = false;
    std::string UserName;
    std::string Password;
    std::string Email;
    std::string Cookie; // browser sign-in cookie
    // The server the user name, password and cookie belong to: the one they
    // were saved with, or signed in to. They are sent to no other.
    std::string StoredHost;
    int32_t StoredPort = 0;

    // Signed out, every text empty.
    void Clear() { *this = ServerUserRecord{}; }
};

// The one server connection.
class ServerLink {
public:
    virtual ~ServerLink() = default;
    virtual ServerUserRecord& User() = 0;
    // Starts connecting; the answer arrives later on the network thread.
    // False when a connection is already in use or cannot be created.
    virtual bool Connect(const std::string& host, int port, bool wss) = 0;
};

} // namespace AppCore
