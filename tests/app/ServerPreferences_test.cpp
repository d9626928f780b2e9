// The server preferences file "Default.theme": what is saved for each kind of
// user, reading it back at start, and damaged or foreign files.
#include "app/user_AppDataIO.h"

#include "core/basics/chacha20.h"
#include "data/values/ByteStream.h"

#include "HubHome.h"
#include "RecordingServer.h"

#include <sys/stat.h>

#include <functional>
#include <utility>

namespace {

using namespace AppCore;
using tarvo::test::ReadFile;
using tarvo::test::WriteFile;

using ServerPreferences = HubHome;

// The nonce every file of the earlier layout was enciphered with.
constexpr uint64_t kEarlierNonce = 0x3f51d7e0b4296c1eull;

// Enciphers and deciphers alike: ChaCha20 XORs the text with a keystream, so a second call with
// the same key and nonce gives the first input back. The tests below use it both to open saved
// files and to write one in the earlier layout.
std::string Crypt(const std::string& keyText, uint64_t nonce, const std::string& in)
{
    unsigned char key[256] = {};
    // Key text shorter than the buffer is padded with zeros, and the zeros count as key, since
    // SetKey gets the whole 256 bytes. A 64-character folder key fills bytes 0 to 63 and leaves
    // 192 zeros. Text beyond 255 characters is cut, so the last byte stays zero. The padding has
    // to match the hub's, or no file deciphers here.
    std::memcpy(key, keyText.data(), std::min<size_t>(keyText.size(), 255));
    ChaCha20 cipher;
    cipher.SetKey(key, sizeof key);
    cipher.SetIV(nonce);
    std::string out(in.size(), '\0');
    cipher.Crypt(reinterpret_cast<const unsigned char*>(in.data()), reinterpret_cast<unsigned char*>(out.data()),
                 in.size());
    return out;
}

// A file's nonce: the 8 bytes after its "TvN1" mark.
uint64_t NonceOf(const std::string& bytes)
{
    // The bytes are read lowest first: 01 02 followed by six zeros gives 0x0201. The cast to
    // unsigned char keeps a byte such as 0x80 from being sign-extended over the higher bits. The
    // caller makes sure that at least 12 bytes are there.
    uint64_t nonce = 0;
    for (size_t i = 0; i < 8; ++i)
        nonce |= uint64_t{static_cast<unsigned char>(bytes[4 + i])} << (8 * i);
    return nonce;
}

// The records of a preferences file, deciphered with the given key and the
// nonce stored in the file.
std::vector<std::string> RecordKeys(const std::filesystem::path& file, const std::string& keyText)
{
    const std::string bytes = ReadFile(file);
    std::vector<std::string> none;
    // Four bytes of mark and eight of nonce come before the enciphered records. A shorter file, or
    // one in the earlier layout without the mark, yields an empty list instead of a read past the
    // end.
    if (bytes.size() < 12 || bytes.compare(0, 4, "TvN1") != 0)
        return none;
    const std::string plain = Crypt(keyText, NonceOf(bytes), bytes.substr(12));
    ByteStream stream;
    std::vector<std::string> keys;
    // A wrong key gives noise here, which the stream is expected to refuse. The tests rely on
    // that: an empty list means that the file is not under this key.
    if (!stream.LoadStream(plain.data(), plain.size()))
        return keys;
    // The keys keep the order of the file, so comparing them with an expected list checks the
    // order of the records too.
    for (uint64_t i = 0; i < stream.GetRecordCount(); ++i)
        keys.push_back(stream.GetRecordKey(i));
    return keys;
}

// The key a hub saved under: its setting, else its user folder's key file.
std::string KeyOf(const AppDataIO& hub)
{
    // Ask only after the hub has saved: without a setting the key comes from the folder's file,
    // which a first save may have to create.
    return hub.PreferencesKey.empty() ? ReadFile(hub.UserFolder / "Preferences.key") : hub.PreferencesKey;
}

// One kind of user: the record held when saving, the record keys expected in the file, in order,
// the ServerState that the next hub reads back, and whether that hub then asks to connect.
struct UserCase {
    const char* name;
    ServerUserRecord user;
    std::vector<std::string> records;
    int32_t stateRead;
    bool reconnects;
};

// Each row goes through two hubs: the first saves, the second reads the file with CheckPStat and
// then starts with InitServerConfig. The checks between these two calls matter, because
// InitServerConfig resets ServerState.
TEST_F(ServerPreferences, SavedRecordsAndTheNextStart)
{
    const std::vector<std::string> server{"ServerWSS", "ServerHost", "ServerPort", "ServerState"};
    const std::vector<std::string> withUser{"ServerWSS", "ServerHost", "ServerPort", "ServerState", "UserName", "Password", "Email"};
    std::vector<std::string> all = withUser;
    all.push_back("C");
    // The eighth record needs both login kind 2 and a cookie that is not empty. Either root name
    // drops the user and also saves state 0, so the next start does not connect. A missing name or
    // a signed-out user drops the user's records but keeps state 1, so that start still connects.
    // The quote in the first password checks that such a character survives the round trip.
    const UserCase cases[] = {
        {"browser sign-in keeps all eight", UserRecordOf(2, true, "ann", "pw\"1", "ann@example.org", "cookie"), all, 1, true},
        {"password sign-in has no cookie", UserRecordOf(1, true, "ann", "pw", "ann@example.org", "cookie"), withUser, 1, true},
        {"browser sign-in without cookie", UserRecordOf(2, true, "ann", "pw", "e", ""), withUser, 1, true},
        {"root saves the server only", UserRecordOf(1, true, "root", "pw", "e", ""), server, 0, false},
        {"root (auth0) too", UserRecordOf(2, true, "root (auth0)", "pw", "e", "c"), server, 0, false},
        {"signed in without a name", UserRecordOf(1, true, "", "pw", "e", ""), server, 1, true},
        {"signed out", UserRecordOf(1, false, "ann", "pw", "e", "c"), server, 1, true},
    };
    for (const UserCase& c : cases) {
        // Declared outside the block because the saving hub is gone by the time the file is opened
        // with its key.
        std::string key;
        {
            AppDataIO hub("tarvo");
            RecordingServer server;
            server.UserRecord = c.user;
            hub.Server = &server;
            hub.ServerWSS = true;
            hub.ServerHost = "data.example.org";
            hub.ServerPort = 9443;
            hub.ServerState = 1;
            hub.UpdatePStat();
            key = KeyOf(hub);
        }
        const auto file = user / "Default.theme";
        EXPECT_EQ(RecordKeys(file, key), c.records) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask leaves only the permission bits. The file holds a password, so nobody but its
        // owner may read or write it.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;

        AppDataIO next("tarvo");
        RecordingServer server;
        // The record starts full and signed in, so the empty values expected below show that
        // reading a good file clears what it does not hold, rather than leaving old values in
        // place.
        server.UserRecord = UserRecordOf(1, true, "stale", "stale", "stale", "stale");
        next.Server = &server;
        next.CheckPStat();
        EXPECT_TRUE(next.ServerWSS) << c.name;
        EXPECT_EQ(next.ServerHost, "data.example.org") << c.name;
        EXPECT_EQ(next.ServerPort, 9443) << c.name;
        EXPECT_EQ(next.ServerState, c.stateRead) << c.name;
        // Four records describe the server alone; more than four means that the user's were saved
        // as well.
        const bool hasUser = c.records.size() > 4;
        // Reading restores the name and password but never the sign-in itself, even for a user who
        // was signed in when saving.
        EXPECT_FALSE(server.UserRecord.SignedIn) << c.name;
        EXPECT_EQ(server.UserRecord.UserName, hasUser ? c.user.UserName : "") << c.name;
        EXPECT_EQ(server.UserRecord.Password, hasUser ? c.user.Password : "") << c.name;
        EXPECT_EQ(server.UserRecord.Email, hasUser ? c.user.Email : "") << c.name;
        EXPECT_EQ(server.UserRecord.Cookie, c.records.size() == 8 ? c.user.Cookie : "") << c.name;
        // What was read belongs to the saved server, whatever the hub names later.
        EXPECT_EQ(server.UserRecord.StoredHost, "data.example.org") << c.name;
        EXPECT_EQ(server.UserRecord.StoredPort, 9443) << c.name;

        // The saved state 1 is what makes this call ask for a connection. The recording server
        // only notes the request, so exactly one entry is expected, or none for state 0.
        next.InitServerConfig();
        EXPECT_EQ(server.Requests.size(), c.reconnects ? 1u : 0u) << c.name;
        if (c.reconnects) {
            EXPECT_EQ(server.Requests[0].Host, "data.example.org");
            EXPECT_EQ(server.Requests[0].Port, 9443);
            EXPECT_TRUE(server.Requests[0].Wss);
        }
        // The state ends at 0 on both paths: asking for a connection does not yet count as being
        // connected.
        EXPECT_EQ(next.ServerState, 0) << c.name;
        EXPECT_EQ(next.ServerHost, "data.example.org") << c.name;
    }
}

// A file that cannot be read must leave the hub and the user record as they were, and the start
// that follows falls back to the default server.
TEST_F(ServerPreferences, FilesThatRestoreNothing)
{
    struct BadCase {
        const char* name;
        // Gets the hub as well as the file, since one case leaves the file whole and changes the
        // reader's key instead.
        std::function<void(const std::filesystem::path&, AppDataIO&)> spoil;
    };
    // Cutting 3 bytes leaves the mark and nonce whole, so the damage shows only in the records.
    // The plain text is 15 bytes long, enough for a header, so its length alone does not give it
    // away.
    const BadCase cases[] = {
        {"no file", [](const std::filesystem::path& f, AppDataIO&) { std::filesystem::remove(f); }},
        {"truncated", [](const std::filesystem::path& f, AppDataIO&) { std::filesystem::resize_file(f, std::filesystem::file_size(f) - 3); }},
        {"empty", [](const std::filesystem::path& f, AppDataIO&) { std::filesystem::resize_file(f, 0); }},
        {"another key", [](const std::filesystem::path&, AppDataIO& hub) { hub.PreferencesKey = std::string(255, 'k'); }},
        {"plain bytes", [](const std::filesystem::path& f, AppDataIO&) { WriteFile(f, "ServerHost=evil"); }},
    };
    for (const BadCase& c : cases) {
        // Saved anew for each case, as the one before may have removed or damaged the file. It is
        // saved with state 1, so a file read by mistake would show up as a connect request below.
        SaveSignedIn("saved.example.org", "pw", {}, 1234);
        AppDataIO hub("tarvo");
        RecordingServer server;
        server.UserRecord.UserName = "kept";
        hub.Server = &server;
        c.spoil(user / "Default.theme", hub);
        hub.CheckPStat();
        EXPECT_EQ(hub.ServerHost, "") << c.name;
        EXPECT_EQ(hub.ServerPort, 0) << c.name;
        EXPECT_EQ(hub.ServerState, 0) << c.name;
        // Unlike a good file without user records, which empties the record, a failed read does
        // not touch it.
        EXPECT_EQ(server.UserRecord.UserName, "kept") << c.name;
        // The defaults come from this call, not from the read: the host goes from empty to
        // localhost and the port from 0 to 9002.
        hub.InitServerConfig();
        EXPECT_FALSE(hub.ServerWSS) << c.name;
        EXPECT_EQ(hub.ServerHost, "localhost") << c.name;
        EXPECT_EQ(hub.ServerPort, 9002) << c.name;
        EXPECT_EQ(hub.ServerState, 0) << c.name;
        EXPECT_TRUE(server.Requests.empty()) << c.name;
    }
}

// A saved host alone is not enough to connect at start: with state 0 the address is kept and
// offered, but no request goes out.
TEST_F(ServerPreferences, HostWithoutSignInDoesNotConnect)
{
    {
        AppDataIO hub("tarvo");
        hub.ServerHost = "kept.example.org";
        hub.ServerPort = 81;
        hub.ServerState = 0;
        hub.UpdatePStat();
    }
    AppDataIO hub("tarvo");
    RecordingServer server;
    hub.Server = &server;
    hub.CheckPStat();
    hub.InitServerConfig();
    EXPECT_TRUE(server.Requests.empty());
    EXPECT_EQ(hub.ServerHost, "kept.example.org");
    EXPECT_EQ(hub.ServerPort, 81);
}

// The hub takes its key from the environment when it is constructed, so the variable has to be set
// before the hub is made.
TEST_F(ServerPreferences, KeyIsASetting)
{
    const char* saved = std::getenv("TARVO_PREFERENCES_KEY");
    EXPECT_EQ(PreferencesKeySetting(), "");
    setenv("TARVO_PREFERENCES_KEY", "site key", 1);
    EXPECT_EQ(PreferencesKeySetting(), "site key");
    {
        AppDataIO hub("tarvo");
        EXPECT_EQ(hub.PreferencesKey, "site key");
        hub.ServerHost = "site.example.org";
        hub.UpdatePStat();
        // No user is attached to this hub, so only the four server records are written.
        EXPECT_EQ(RecordKeys(user / "Default.theme", "site key").size(), 4u);
    }
    if (saved)
        setenv("TARVO_PREFERENCES_KEY", saved, 1);
    else
        unsetenv("TARVO_PREFERENCES_KEY");
    // Made after the variable is put back, so this hub no longer holds the key that the file was
    // written under.
    AppDataIO hub("tarvo");
    hub.CheckPStat();
    EXPECT_EQ(hub.ServerHost, "") << "a file written under another key restores nothing";
}

// Both settings are read from the environment at each call: the same function gives the fallback
// while the variable is unset and the new value once it is set.
TEST_F(ServerPreferences, AuthorityFileAndLoginPathAreSettings)
{
    struct Case {
        const char* variable;
        const char* fallback;
        std::function<std::string()> read;
    };
    const Case cases[] = {
        {"TARVO_SERVER_AUTHORITY_FILE", "/etc/ssl/certs/ca-certificates.crt", ServerAuthorityFileSetting},
        {"TARVO_SERVER_LOGIN_PATH", "/?login=plindo", ServerLoginPathSetting},
    };
    for (const Case& c : cases) {
        const char* saved = std::getenv(c.variable);
        unsetenv(c.variable);
        EXPECT_EQ(c.read(), c.fallback) << c.variable;
        setenv(c.variable, "/site/value", 1);
        EXPECT_EQ(c.read(), "/site/value") << c.variable;
        if (saved)
            setenv(c.variable, saved, 1);
        else
            unsetenv(c.variable);
    }
    // A new hub takes over both settings, compared here under whatever environment the test was
    // started with.
    AppDataIO hub("tarvo");
    EXPECT_EQ(hub.ServerAuthorityFile, ServerAuthorityFileSetting());
    EXPECT_EQ(hub.ServerLoginPath, ServerLoginPathSetting());
}

// Reads saved preferences back in a new hub: the host and the password.
std::pair<std::string, std::string> Restored()
{
    AppDataIO hub("tarvo");
    RecordingServer server;
    hub.Server = &server;
    // InitServerConfig is left out on purpose: it would fill in localhost, while here a failed
    // read shows as an empty host.
    hub.CheckPStat();
    return {hub.ServerHost, server.UserRecord.Password};
}

// Without a key setting the file is enciphered under a random key of the
// user folder, kept owner-only in "Preferences.key": the password cannot be
// read from the file, another folder gets another key, and a file written
// by an earlier version under the built-in key still reads back and is
// saved again under the folder's key.
TEST_F(ServerPreferences, RandomFolderKeyAndEarlierFiles)
{
    const char* saved = std::getenv("TARVO_PREFERENCES_KEY");
    // With the variable set, the hub would use that key and the folder's key file would not be put
    // to the test.
    unsetenv("TARVO_PREFERENCES_KEY");
    const auto file = user / "Default.theme";
    const auto keyFile = user / "Preferences.key";
    SaveSignedIn("data.example.org", "pass-word-1");
    const std::string firstKey = ReadFile(keyFile);
    EXPECT_EQ(firstKey.size(), 64u);
    EXPECT_EQ(firstKey.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Seven records: SaveSignedIn uses login kind 1, which saves no cookie.
    EXPECT_EQ(RecordKeys(file, firstKey).size(), 7u);
    EXPECT_EQ(ReadFile(file).find("pass-word-1"), std::string::npos);
    EXPECT_EQ(ReadFile(file).find("ann@example.org"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    SaveSignedIn("data.example.org", "pass-word-1");
    EXPECT_EQ(ReadFile(keyFile), firstKey) << "the key stays once made";
    EXPECT_EQ(Restored(), std::make_pair(std::string("data.example.org"), std::string("pass-word-1")));

    // Another key file, another key.
    std::filesystem::remove(keyFile);
    // With its key file gone, the save has to make a new key; an equal one would mean that keys
    // are not random.
    SaveSignedIn("other.example.org", "pw");
    EXPECT_NE(ReadFile(keyFile), firstKey);

    // An earlier version's file, enciphered under the built-in key.
    const std::string earlier =
    "Tv7#qL2m!Rz9@Kp4$Wx8%Nc3^Hb6&Jd1*Fg5(Ys0)Ue2-Ia7+Ol4=Pq9[Mr3]Sk8{Vn1}Bt6|Cw5;Dx0:Ey7'Gz2,Hu9.Iv4/Jo3"
    "<Kp8>Lq1?Mr6~Ns5`Ot0_Pu7Qv2Rw9Sx4Ty3Uz8Va1Wb6Xc5Yd0Ze7Af2Bg9Ch4Di3Ej8Fk1Gl6Hm5In0Jo7Kp2Lq9Mr4Ns3Ot8P"
    "u1Qv6Rw5Sx0Ty7Uz2Va9Wb4Xc3Yd8Ze1Af6Bg5Ch0Di7Ej2Fk9Gl4Hm";
    // The text above has to match the hub's built-in key byte for byte. It is given as a setting
    // for this save only; the hub in Restored has no setting, so it must find the built-in key by
    // itself.
    SaveSignedIn("earlier.example.org", "old-pw", earlier);
    EXPECT_EQ(Restored(), std::make_pair(std::string("earlier.example.org"), std::string("old-pw")));
    {
        AppDataIO next("tarvo");
        RecordingServer server;
        next.Server = &server;
        next.CheckPStat();
        // Reading leaves the user signed out, and a signed-out save writes only the server's four
        // records. Without this line the seven expected below would not be there.
        server.UserRecord.SignedIn = true;
        next.UpdatePStat();
    }
    EXPECT_TRUE(RecordKeys(file, earlier).empty());
    EXPECT_EQ(RecordKeys(file, ReadFile(keyFile)).size(), 7u);
    if (saved)
        setenv("TARVO_PREFERENCES_KEY", saved, 1);
}

// Each save draws a fresh nonce and stores it at the head of the file, so
// two saves of the same preferences share no keystream; a file of the
// earlier layout (the whole file enciphered with one constant nonce) still
// reads back, under the folder's key as under the built-in one.
TEST_F(ServerPreferences, EverySaveHasANonceOfItsOwnAndEarlierFilesRead)
{
    const char* saved = std::getenv("TARVO_PREFERENCES_KEY");
    unsetenv("TARVO_PREFERENCES_KEY");
    const auto file = user / "Default.theme";
    SaveSignedIn("data.example.org", "pass-word-1");
    const std::string first = ReadFile(file);
    SaveSignedIn("data.example.org", "pass-word-1");
    const std::string second = ReadFile(file);
    const std::string key = ReadFile(user / "Preferences.key");
    // The preferences are the same and a stream cipher keeps the length, so the two files differ
    // only in their bytes.
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GT(first.size(), 12u);
    EXPECT_EQ(first.substr(0, 4), "TvN1");
    EXPECT_NE(NonceOf(first), NonceOf(second));
    EXPECT_NE(first.substr(12), second.substr(12)) << "the same text under another keystream";
    // Each file opens with its own nonce to the same records, so the difference above comes from
    // the keystream and not from the content.
    EXPECT_EQ(Crypt(key, NonceOf(first), first.substr(12)), Crypt(key, NonceOf(second), second.substr(12)));
    EXPECT_EQ(Restored(), std::make_pair(std::string("data.example.org"), std::string("pass-word-1")));

    // The same stream in the earlier layout, under the folder's key.
    const std::string plain = Crypt(key, NonceOf(first), first.substr(12));
    // The earlier layout has neither mark nor stored nonce, so this file is 12 bytes shorter, and
    // the reader has to recognise it without a header.
    WriteFile(file, Crypt(key, kEarlierNonce, plain));
    EXPECT_EQ(Restored(), std::make_pair(std::string("data.example.org"), std::string("pass-word-1")));
    // The next save writes the new layout.
    SaveSignedIn("data.example.org", "pass-word-1");
    EXPECT_EQ(ReadFile(file).substr(0, 4), "TvN1");
    if (saved)
        setenv("TARVO_PREFERENCES_KEY", saved, 1);
}

} // namespace
