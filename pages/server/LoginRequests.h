// Signing in to the data server: the user name and password request (H 101,
// both enciphered under the key material the server sent) and the stored
// cookie request (H 201), with their reply handlers. Nothing secret leaves
// unless the connection may carry secrets (TLS, or a loopback host).
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace Blocks {

// The context of both handlers of one sign-in request.
struct LoginData {
    std::string userName, password, email, cookie;
};

// Why the last SendCredentials or SendCookie sent nothing; empty after a send.
enum class LoginRefusal { None, EmptyField, NotSecure, NoKey, NotSent };
LoginRefusal LastLoginRefusal();

// True when the request went out; the poll "ServerLogin" is then on.
bool SendCredentials(const std::string& userName, const std::string& password);
bool SendCookie(const std::string& email, const std::string& cookie);
// The user name and password sent on the network thread as soon as the next
// connection's greeting is in (see ServerConnect::SignInOnGreeting); sent
// becomes 1 once they went, 2 when they were kept back (LastLoginRefusal
// says why). Call before that connection's Connect.
void SendCredentialsOnGreeting(const std::string& userName, const std::string& password,
                               std::shared_ptr<std::atomic<int>> sent);

// Enciphers the sign-in texts under the server's "W" and "T": "W" + "T" as
// key material (32 bytes: a 256-bit key, else its first 16 bytes), "T" as
// the nonce, the user name from block 0 and the password from the block after
// the user name's last. False, nothing written, when the key material is
// shorter than 16 bytes or "T" is not a time stamp.
bool EncipherLogin(const std::string& loginText, const std::string& loginStamp, std::string& userName,
                   std::string& password);

} // namespace Blocks
