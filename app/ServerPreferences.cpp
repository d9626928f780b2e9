// The server preferences file "Default.theme": the last server and signed-in
// user as a byte stream enciphered with ChaCha20 under the PreferencesKey
// setting, readable by its owner only.
#include "app/user_AppDataIO.h"

#include "core/FileEngine.h"
#include "core/chacha20.h"
#include "data/ByteStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace AppCore {

namespace {

const uint64_t kNonce = 0x3f51d7e0b4296c1eull;

// Installations set their own key through TARVO_PREFERENCES_KEY; this is the
// value used when they do not.
const char kDefaultPreferencesKey[] =
    "Tv7#qL2m!Rz9@Kp4$Wx8%Nc3^Hb6&Jd1*Fg5(Ys0)Ue2-Ia7+Ol4=Pq9[Mr3]Sk8{Vn1}Bt6|Cw5;Dx0:Ey7'Gz2,Hu9.Iv4/Jo3"
    "<Kp8>Lq1?Mr6~Ns5`Ot0_Pu7Qv2Rw9Sx4Ty3Uz8Va1Wb6Xc5Yd0Ze7Af2Bg9Ch4Di3Ej8Fk1Gl6Hm5In0Jo7Kp2Lq9Mr4Ns3Ot8P"
    "u1Qv6Rw5Sx0Ty7Uz2Va9Wb4Xc3Yd8Ze1Af6Bg5Ch0Di7Ej2Fk9Gl4Hm";
static_assert(sizeof kDefaultPreferencesKey == 256, "the key is 255 characters and its terminating zero");

// Enciphers or deciphers count bytes from the first byte of the file.
void CryptPreferences(const std::string& keyText, const unsigned char* in, unsigned char* out, uint64_t count)
{
    // The key set-up takes the text's 256 bytes with the terminating zero.
    unsigned char key[256] = {};
    std::memcpy(key, keyText.data(), std::min<size_t>(keyText.size(), 255));
    ChaCha20 cipher;
    cipher.SetKey(key, sizeof key);
    cipher.SetIV(kNonce);
    cipher.Crypt(in, out, count);
}

bool IsRootUser(const std::string& name)
{
    return name == "root" || name == "root (auth0)";
}

} // namespace

std::string PreferencesKeySetting()
{
    const char* configured = std::getenv("TARVO_PREFERENCES_KEY");
    if (configured && *configured)
        return std::string(configured).substr(0, 255);
    return kDefaultPreferencesKey;
}

namespace {

std::string EnvironmentSetting(const char* name, const char* fallback)
{
    const char* configured = std::getenv(name);
    return configured && *configured ? std::string(configured) : std::string(fallback);
}

} // namespace

std::string ServerAuthorityFileSetting()
{
    return EnvironmentSetting("TARVO_SERVER_AUTHORITY_FILE", "/etc/ssl/certs/ca-certificates.crt");
}

std::string ServerLoginPathSetting()
{
    return EnvironmentSetting("TARVO_SERVER_LOGIN_PATH", "/?login=plindo");
}

void AppDataIO::UpdatePStat()
{
    ByteStream stream;
    stream.AddBool("ServerWSS", ServerWSS);
    stream.AddString("ServerHost", ServerHost);
    stream.AddInt32("ServerPort", ServerPort);
    static const ServerUserRecord kNobody;
    const ServerUserRecord& user = Server ? Server->User() : kNobody;
    if (user.SignedIn && IsRootUser(user.UserName)) {
        stream.AddInt32("ServerState", 0);
    } else if (user.SignedIn) {
        stream.AddInt32("ServerState", ServerState);
        if (!user.UserName.empty()) {
            stream.AddString("UserName", user.UserName);
            stream.AddString("Password", user.Password);
            stream.AddString("Email", user.Email);
            if (user.LoginKind == 2 && !user.Cookie.empty())
                stream.AddString("C", user.Cookie);
        }
    } else {
        stream.AddInt32("ServerState", ServerState);
    }

    std::vector<unsigned char> plain(stream.GetStreamSize());
    stream.GetStream(plain.data());

    // The file holds the signed-in user's password: it is made readable by
    // its owner only before anything is written into it.
    const std::filesystem::path path = UserFolder / "Default.theme";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);

    FileEngine file(true);
    if (!file.NewFile(path.string(), plain.size()) || !file.GetData())
        return;
    CryptPreferences(PreferencesKey, plain.data(), reinterpret_cast<unsigned char*>(file.GetData()), plain.size());
    file.FlushView();
    file.ClearAll();
}

void AppDataIO::CheckPStat()
{
    const std::filesystem::path path = UserFolder / "Default.theme";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return;
    FileEngine file(true);
    if (!file.OpenFile(path.string(), "r", FileContent::Binary) || !file.GetData())
        return;
    const uint64_t size = file.GetFileSize();
    std::vector<unsigned char> plain(size);
    CryptPreferences(PreferencesKey, reinterpret_cast<const unsigned char*>(file.GetData()), plain.data(), size);
    file.ClearAll();
    if (!ByteStream::ValidateStream(plain.data(), plain.size()))
        return;
    ByteStream stream(true);
    if (!stream.LoadStream(plain.data(), plain.size()))
        return;

    stream.GetBool("ServerWSS", ServerWSS);
    stream.GetString("ServerHost", ServerHost);
    stream.GetInt32("ServerPort", ServerPort);
    stream.GetInt32("ServerState", ServerState);

    if (!Server)
        return;
    ServerUserRecord& user = Server->User();
    user.Clear();
    stream.GetString("UserName", user.UserName);
    stream.GetString("Password", user.Password);
    stream.GetString("Email", user.Email);
    stream.GetString("C", user.Cookie);
}

void AppDataIO::InitServerConfig()
{
    if (ServerHost.empty()) {
        ServerWSS = false;
        ServerHost = "localhost";
        ServerPort = 9002;
        ServerState = 0;
        return;
    }
    if (ServerState == 1 && Server) {
        ServerState = 0;
        Server->Connect(ServerHost, ServerPort, ServerWSS);
    }
}

} // namespace AppCore
