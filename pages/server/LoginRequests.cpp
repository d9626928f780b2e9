#include "pages/server/LoginRequests.h"

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/Report.h"
#include "core/system/ch_ThreadPool.h"
#include "core/basics/chacha20.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/ServerRequest.h"
#include "client/ServerConnect.h"
#include "wire/ServerSecrets.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace Blocks {

namespace {

// Set on the main thread, or on the network thread by a sign-in sent as the
// greeting arrives.
std::atomic<LoginRefusal> g_lastRefusal{LoginRefusal::None};

bool Refuse(LoginRefusal why)
{
    g_lastRefusal = why;
    return false;
}

// Main thread, as a job: the server has answered a sign-in.
// `connection` is the serial of the connection the answer came on: the
// page's message names it, so that a Login page opened for a later
// connection never takes an answer that was meant for an earlier one.
void FinishSignIn(const LoginData& data, uint64_t connection)
{
    if (!SERVER || !SERVER->m_user.SignedIn)
        return;
    ServerUser& user = SERVER->m_user;
    if (!data.userName.empty() && user.UserName == data.userName)
        user.Password = data.password;
    else if (!data.email.empty() && user.Email == data.email)
        user.Cookie = data.cookie;
    if (AppCore::ADIO) {
        AppCore::ADIO->ServerState = 1;
        AppCore::ADIO->UpdatePStat();
    }
    TPOOL->AddMsg(AppCore::AppMessage{"PPG", "LoginCallback", {"1", std::string(), std::to_string(connection)}});
}

// The server's answer to credentials it checked and found wrong.
constexpr const char* kWrongCredentials = "Incorrect Username or Password";

// Main thread, as a job: the server refused; the stored sign-in is forgotten.
// The refusal is noted on the connection too: a server that closes the
// connection after refusing closes the Login page, and the Connect page
// then says why. A sign-in the server could not check (its store out of
// reach) is said as the server says it, not as wrong credentials.
void FailSignIn(bool credentials, const std::string& detail, uint64_t connection)
{
    if (!SERVER)
        return;
    const bool unchecked = !detail.empty() && detail != kWrongCredentials;
    if (unchecked)
        Report::Warning("The server did not sign in: " + detail);
    if (credentials && !unchecked)
        SERVER->NoteWrongCredentials();
    else
        SERVER->NoteSignInRefused();
    SERVER->m_user.Clear();
    if (AppCore::ADIO) {
        AppCore::ADIO->ServerState = 0;
        AppCore::ADIO->UpdatePStat();
    }
    if (GetPpgIndex("Login") >= 0)
        TPOOL->AddMsg(AppCore::AppMessage{
            "PPG", "LoginCallback", {"0", unchecked ? detail : std::string(), std::to_string(connection)}});
    else
        SERVER->Disconnect();
}

void LoginSuccessFunc(ByteStream&, std::shared_ptr<void> context)
{
    // The status handler signs the user in through a job that queues a
    // second job; this one queues itself once more so it runs after that.
    LoginData data = *std::static_pointer_cast<LoginData>(context);
    const uint64_t connection = SERVER ? SERVER->ConnectionSerial() : 0;
    QueueMain([data, connection] { QueueMain([data, connection] { FinishSignIn(data, connection); }); });
}

void LoginFailureFunc(std::string detail, std::shared_ptr<void> context)
{
    const bool credentials = context && !std::static_pointer_cast<LoginData>(context)->userName.empty();
    const uint64_t connection = SERVER ? SERVER->ConnectionSerial() : 0;
    QueueMain([credentials, detail = std::move(detail), connection] { FailSignIn(credentials, detail, connection); });
}

// onMain: from the main thread, which turns the poll on (a send from the
// network thread leaves it to the page that asked for it).
bool SendLogin(LoginData data, std::function<void(ByteStream&)> records, bool onMain = true)
{
    PageRequest request;
    request.func = "STAT";
    request.addRecords = std::move(records);
    request.onReply = &LoginSuccessFunc;
    request.onFailure = &LoginFailureFunc;
    request.context = std::make_shared<LoginData>(std::move(data));
    if (!SendPageRequest(std::move(request)))
        return Refuse(LoginRefusal::NotSent);
    // On only once sent: a refused send leaves nothing waiting.
    if (PPGManager* manager = PPGM(); onMain && manager && manager->Window())
        manager->Window()->SetPoll("ServerLogin", true);
    g_lastRefusal = LoginRefusal::None;
    return true;
}

bool MayCarrySecrets()
{
    if (SERVER && ServerSecrets::ConnectionMayCarrySecrets(*SERVER))
        return true;
    LogManager::Global << ServerSecrets::PlainConnectionRefusal(SERVER ? SERVER->Host() : std::string());
    return false;
}

} // namespace

LoginRefusal LastLoginRefusal() { return g_lastRefusal; }

bool EncipherLogin(const std::string& loginText, const std::string& loginStamp, std::string& userName,
                   std::string& password)
{
    const std::string material = loginText + loginStamp;
    int64_t nonce = 0;
    if (material.size() < 16 || !ServerSecrets::StampNanoseconds(loginStamp, nonce))
        return false;
    ChaCha20 cipher(reinterpret_cast<const unsigned char*>(material.data()), material.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));
    auto crypt = [&](std::string& text) {
        auto* bytes = reinterpret_cast<unsigned char*>(text.data());
        cipher.Crypt(bytes, bytes, text.size());
    };
    crypt(userName);
    crypt(password);
    return true;
}

namespace {

bool SendCredentialsUnder(const std::string& loginText, const std::string& loginStamp, const std::string& userName,
                          const std::string& password, bool onMain)
{
    if (userName.empty() || password.empty())
        return Refuse(LoginRefusal::EmptyField);
    if (!MayCarrySecrets())
        return Refuse(LoginRefusal::NotSecure);
    std::string u = userName, p = password;
    if (!EncipherLogin(loginText, loginStamp, u, p))
        return Refuse(LoginRefusal::NoKey);
    return SendLogin(
        LoginData{userName, password, {}, {}},
        [u, p](ByteStream& stream) {
            stream.AddUInt8("H", 101);
            stream.AddBuffer("U", u.data(), u.size());
            stream.AddBuffer("P", p.data(), p.size());
        },
        onMain);
}

} // namespace

bool SendCredentials(const std::string& userName, const std::string& password)
{
    const ServerUser* user = SERVER ? &SERVER->m_user : nullptr;
    return SendCredentialsUnder(user ? user->m_loginText : std::string(), user ? user->m_loginStamp : std::string(),
                                userName, password, true);
}

void SendCredentialsOnGreeting(const std::string& userName, const std::string& password,
                               std::shared_ptr<std::atomic<int>> sent)
{
    if (!SERVER)
        return;
    SERVER->SignInOnGreeting([userName, password, sent](const std::string& loginText, const std::string& loginStamp) {
        sent->store(SendCredentialsUnder(loginText, loginStamp, userName, password, false) ? 1 : 2);
    });
}

bool SendCookie(const std::string& email, const std::string& cookie)
{
    if (!MayCarrySecrets())
        return Refuse(LoginRefusal::NotSecure);
    if (email.empty() || cookie.empty())
        return Refuse(LoginRefusal::EmptyField);
    return SendLogin(LoginData{{}, {}, email, cookie}, [email, cookie](ByteStream& stream) {
        stream.AddUInt8("H", 201);
        stream.AddString("E", email);
        stream.AddString("C", cookie);
    });
}

} // namespace Blocks
