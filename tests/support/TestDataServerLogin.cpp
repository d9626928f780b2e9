// The test data server's sign-in: "STAT" with H 101 deciphered under the
// greeting's "W" and "T" as a server would, H 201 read as it stands; a
// known account gets the signed-in "STAT", any other sign-in "ERR".
#include "support/TestDataServer.h"

#include "core/basics/chacha20.h"
#include "wire/ServerSecrets.h"

namespace tarvo::test {

namespace {

// The server's side of the cipher: key from "W" + "T", nonce from "T", the
// user name from block 0 and the password from the next unused block.
bool Decipher(const TestDataServer::Greeting& greeting, std::string& user, std::string& password)
{
    const std::string material = greeting.loginText + greeting.loginStamp;
    int64_t nonce = 0;
    if (material.size() < 16 || !ServerSecrets::StampNanoseconds(greeting.loginStamp, nonce))
        return false;
    ChaCha20 cipher(reinterpret_cast<const unsigned char*>(material.data()), material.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));
    std::string stream(user.size(), '\0');
    cipher.Seek(0);
    cipher.Keystream(reinterpret_cast<unsigned char*>(stream.data()), stream.size());
    for (size_t i = 0; i < user.size(); ++i)
        user[i] = static_cast<char>(user[i] ^ stream[i]);
    cipher.Seek((user.size() + 63) / 64);
    stream.assign(password.size(), '\0');
    cipher.Keystream(reinterpret_cast<unsigned char*>(stream.data()), stream.size());
    for (size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<char>(password[i] ^ stream[i]);
    return true;
}

std::string BufferText(const ByteStream& stream, const char* key)
{
    uint64_t length = 0;
    const char* bytes = stream.GetBufferPtr(key, length);
    return bytes ? std::string(bytes, length) : std::string();
}

} // namespace

void TestDataServer::ServeSignIns(std::vector<Account> accounts)
{
    std::weak_ptr<State> weak = m_state;
    SetReply("STAT", [weak, accounts](const ByteStream& request) -> std::optional<ByteStream> {
        std::shared_ptr<State> state = weak.lock();
        if (!state)
            return std::nullopt;
        const Greeting greeting = CurrentGreeting(state).value_or(Greeting{});
        std::string msid;
        request.GetString("MSID", msid);
        uint8_t h = 0;
        request.GetUInt8("H", h);
        SignIn signIn;
        signIn.h = h;
        const Account* match = nullptr;
        if (h == 101) {
            signIn.userName = BufferText(request, "U");
            signIn.password = BufferText(request, "P");
            if (Decipher(greeting, signIn.userName, signIn.password))
                for (const Account& a : accounts)
                    if (a.userName == signIn.userName && a.password == signIn.password)
                        match = &a;
        } else if (h == 201) {
            request.GetString("E", signIn.email);
            request.GetString("C", signIn.cookie);
            for (const Account& a : accounts)
                if (!a.email.empty() && a.email == signIn.email && a.cookie == signIn.cookie)
                    match = &a;
        }
        signIn.accepted = match != nullptr;
        RecordSignIn(state, signIn);
        ByteStream reply;
        if (!match) {
            reply.AddString("Func", "ERR");
            reply.AddString("MSID", msid);
            reply.AddString("Detail", "Incorrect Username or Password");
            return reply;
        }
        Greeting signedIn = greeting;
        signedIn.h = 0;
        signedIn.withUser = true;
        reply = StatusMessage(signedIn);
        reply.AddString("MSID", msid);
        return reply;
    });
}

} // namespace tarvo::test
