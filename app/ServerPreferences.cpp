// The server preferences file "Default.theme": the last server and signed-in
// user as a byte stream enciphered with ChaCha20 under the PreferencesKey
// setting or, without one, under a random key kept beside it in
// "Preferences.key"; both files are readable by their owner only.
#include "app/user_AppDataIO.h"

#include "core/system/FileEngine.h"
#include "core/basics/Report.h"
#include "core/basics/chacha20.h"
#include "data/values/ByteStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace AppCore {

namespace {

// Files written before each file had a nonce of its own were all enciphered
// with this one; it only reads them back.
const uint64_t kEarlierNonce = 0x3f51d7e0b4296c1eull;

// A file begins with these bytes and its nonce (8 bytes, little-endian), so
// that no two saves share a keystream; the enciphered stream follows.
const char kNonceMark[4] = {'T', 'v', 'N', '1'};
constexpr size_t kHeaderBytes = sizeof kNonceMark + 8;

// Files written before the user folder had a key of its own were enciphered
// under this text; it only reads them back (the next save uses the folder's key).
const char kEarlierPreferencesKey[] =
    "Tv7#qL2m!Rz9@Kp4$Wx8%Nc3^Hb6&Jd1*Fg5(Ys0)Ue2-Ia7+Ol4=Pq9[Mr3]Sk8{Vn1}Bt6|Cw5;Dx0:Ey7'Gz2,Hu9.Iv4/Jo3"
    "<Kp8>Lq1?Mr6~Ns5`Ot0_Pu7Qv2Rw9Sx4Ty3Uz8Va1Wb6Xc5Yd0Ze7Af2Bg9Ch4Di3Ej8Fk1Gl6Hm5In0Jo7Kp2Lq9Mr4Ns3Ot8P"
    "u1Qv6Rw5Sx0Ty7Uz2Va9Wb4Xc3Yd8Ze1Af6Bg5Ch0Di7Ej2Fk9Gl4Hm";
static_assert(sizeof kEarlierPreferencesKey == 256, "the key is 255 characters and its terminating zero");

// Enciphers or deciphers count bytes of the stream under the key and nonce.
void CryptPreferences(const std::string& keyText, uint64_t nonce, const unsigned char* in, unsigned char* out,
                      uint64_t count)
{
    // The key set-up takes the text's 256 bytes with the terminating zero.
    unsigned char key[256] = {};
    std::memcpy(key, keyText.data(), std::min<size_t>(keyText.size(), 255));
    ChaCha20 cipher;
    cipher.SetKey(key, sizeof key);
    cipher.SetIV(nonce);
    cipher.Crypt(in, out, count);
}

// The stream of a file under one key: a file with a nonce of its own first,
// else one of the earlier layout (the whole file enciphered with the one
// earlier nonce). Empty when neither reads as a byte stream.
std::vector<unsigned char> DecipherPreferences(const std::string& key, const unsigned char* bytes, uint64_t size)
{
    std::vector<unsigned char> plain;
    if (size >= kHeaderBytes && std::memcmp(bytes, kNonceMark, sizeof kNonceMark) == 0) {
        uint64_t nonce = 0;
        for (size_t i = 0; i < 8; ++i)
            nonce |= uint64_t{bytes[sizeof kNonceMark + i]} << (8 * i);
        plain.resize(size - kHeaderBytes);
        CryptPreferences(key, nonce, bytes + kHeaderBytes, plain.data(), plain.size());
        if (ByteStream::ValidateStream(plain.data(), plain.size()))
            return plain;
    }
    plain.resize(size);
    CryptPreferences(key, kEarlierNonce, bytes, plain.data(), size);
    if (ByteStream::ValidateStream(plain.data(), plain.size()))
        return plain;
    return {};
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
    return {};
}

namespace {

constexpr size_t kFileKeyBytes = 32;

// The user folder's key file: kFileKeyBytes random bytes as hexadecimal
// text. Empty when there is none (or it is damaged) and create is off, or it
// cannot be made.
std::string FolderKey(const std::filesystem::path& folder, bool create)
{
    const std::filesystem::path path = folder / "Preferences.key";
    std::string key;
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW); fd >= 0) {
        char text[2 * kFileKeyBytes];
        const ssize_t got = ::read(fd, text, sizeof text);
        ::close(fd);
        if (got == static_cast<ssize_t>(sizeof text))
            key.assign(text, sizeof text);
        if (!key.empty() || !create)
            return key;
    } else if (!create) {
        return key;
    }
    unsigned char bytes[kFileKeyBytes];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return {};
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    // Made owner-only before the key is written; a damaged file is replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    ::fchmod(fd, 0600);
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    return written ? key : std::string();
}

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

bool ParseServerAddress(const std::string& written, std::string& host, int32_t& port, bool& secure)
{
    // A scheme written before the address decides the connection, and its
    // port may then be left out; without one, 443 is HTTPS's port (a team's
    // nginx) and any other is the server's own plain listener.
    std::string text = written;
    int32_t schemePort = 0;
    bool schemeSecure = false;
    for (const auto& [scheme, isSecure, defaultPort] :
         {std::tuple{"https://", true, 443}, std::tuple{"wss://", true, 443}, std::tuple{"http://", false, 80},
          std::tuple{"ws://", false, 80}}) {
        const std::string_view prefix(scheme);
        if (text.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            text = text.substr(prefix.size());
            schemePort = defaultPort;
            schemeSecure = isSecure;
            break;
        }
    }
    if (schemePort != 0) {
        if (!text.empty() && text.back() == '/')
            text.pop_back(); // "https://host/" as a browser's address bar shows it
        if (text.find('/') != std::string::npos)
            return false; // a page's path is no server's address
        const size_t close = text.rfind(']');
        const size_t colon = text.rfind(':');
        if (!text.empty() && (colon == std::string::npos || (close != std::string::npos && colon < close)))
            text += ":" + std::to_string(schemePort);
    }
    std::string readHost;
    int32_t readPort = 0;
    if (!ParseServerAddress(text, readHost, readPort))
        return false;
    host = readHost;
    port = readPort;
    secure = schemePort != 0 ? schemeSecure : readPort == 443;
    return true;
}

bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string name = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    if (name.front() == '[') {
        if (name.size() < 3 || name.back() != ']')
            return false;
        name = name.substr(1, name.size() - 2);
    } else if (name.find(':') != std::string::npos) {
        return false; // an IPv6 address without its brackets
    }
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int32_t number = std::stoi(digits);
    if (number < 1 || number > 65535)
        return false;
    host = name;
    port = number;
    return true;
}

std::string ServerAddressSetting() { return EnvironmentSetting("TARVO_SERVER_ADDRESS", ""); }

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
    const std::string key = PreferencesKey.empty() ? FolderKey(UserFolder, true) : PreferencesKey;
    if (key.empty())
        return; // never written under a key someone else could know
    const std::filesystem::path path = UserFolder / "Default.theme";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);

    uint64_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce))
        return; // never written with a nonce that may repeat
    FileEngine file(true);
    if (!file.NewFile(path.string(), kHeaderBytes + plain.size()) || !file.GetData())
        return;
    auto* out = reinterpret_cast<unsigned char*>(file.GetData());
    std::memcpy(out, kNonceMark, sizeof kNonceMark);
    for (size_t i = 0; i < 8; ++i)
        out[sizeof kNonceMark + i] = static_cast<unsigned char>(nonce >> (8 * i));
    CryptPreferences(key, nonce, plain.data(), out + kHeaderBytes, plain.size());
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
    std::vector<std::string> keys{PreferencesKey};
    if (PreferencesKey.empty())
        keys = {FolderKey(UserFolder, false), kEarlierPreferencesKey};
    std::vector<unsigned char> plain;
    for (const std::string& key : keys) {
        if (key.empty())
            continue;
        plain = DecipherPreferences(key, reinterpret_cast<const unsigned char*>(file.GetData()), size);
        if (!plain.empty())
            break;
    }
    file.ClearAll();
    if (plain.empty())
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
    user.StoredHost = ServerHost;
    user.StoredPort = ServerPort;
}

void AppDataIO::InitServerConfig()
{
    const std::string offered = ServerAddressSetting();
    std::string offeredHost;
    int32_t offeredPort = 0;
    bool offeredSecure = false;
    if (!offered.empty() && ParseServerAddress(offered, offeredHost, offeredPort, offeredSecure)) {
        // Connecting again at start follows a sign-in to the saved server:
        // another server is only offered.
        if (ServerWSS != offeredSecure || offeredHost != ServerHost || offeredPort != ServerPort)
            ServerState = 0;
        ServerHost = offeredHost;
        ServerPort = offeredPort;
        ServerWSS = offeredSecure;
    } else if (!offered.empty())
        Report::Warning("TARVO_SERVER_ADDRESS is not HOST:PORT or https://HOST[:PORT] (\"" + offered +
                        "\"): the saved server is offered");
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
