// The requests of the program, answered from the store.
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/ResultTable.h"
#include "dataserver/store/ServerLog.h"
#include "dataserver/store/TableThumbnails.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebSessions.h"

#include "core/basics/Report.h"
#include "core/basics/chacha20.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/MiniFrad.h"
#include "data/geo/GeoCacheFile.h"
#include "wire/ServerSecrets.h"
#include "wire/WebsocketWire.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>

namespace DataServer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kServerKind = "T";
constexpr const char* kNotSignedIn = "Sign in first";
constexpr const char* kDenied = "Access denied";
constexpr const char* kAccountGone = "This account was deleted or renamed: sign in again";
constexpr size_t kMaxStagedUploads = 4;

// Greeting and UserTable make their stamps from this. The greeting's stamp also gives the sign-in
// cipher its nonce, which is why the time is taken in nanoseconds.
int64_t NowNanoseconds()
{
    IO_Datetimes::DateTime now;
    now.Now_ns();
    int64_t ns = 0;
    now.ToDatetime64_ns(ns);
    return ns;
}

// A name a peer sent, as an error repeats it: cut to 128 bytes (at a
// character's start), so a refused name of megabytes costs no more.
std::string Echo(const std::string& text)
{
    if (text.size() <= 128)
        return text;
    // text[128] is the first byte cut off. While it is a UTF-8 continuation byte the cut moves
    // back: a two-byte character at 127 and 128 moves it to 127, and the character is left out
    // whole.
    size_t end = 128;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

std::string StringRecord(const ByteStream& stream, const char* key)
{
    std::string value;
    stream.GetString(key, value);
    return value;
}

// The length comes with the pointer, so zero bytes inside an enciphered name or password are kept.
// A missing record gives "".
std::string BufferText(const ByteStream& stream, const char* key)
{
    uint64_t length = 0;
    const char* bytes = stream.GetBufferPtr(key, length);
    return bytes ? std::string(bytes, length) : std::string();
}

// The sign-in cipher as the program applies it: ChaCha20 keyed by the
// greeting's "W" + "T", the stamp's nanoseconds as nonce; the user name from
// block 0, the password from the next block the name left unused.
bool DecipherSignIn(const std::string& loginText, const std::string& stamp, std::string& user, std::string& password)
{
    const std::string material = loginText + stamp;
    int64_t nonce = 0;
    // On false both texts are left enciphered as they came, so the caller must not use them as a
    // name and password.
    if (material.size() < 16 || !ServerSecrets::StampNanoseconds(stamp, nonce))
        return false;
    ChaCha20 cipher(reinterpret_cast<const unsigned char*>(material.data()), material.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));
    // The keystream is XORed over the text in place. Seek sets the block first, so the result does
    // not depend on what was deciphered before.
    const auto apply = [&](std::string& text, unsigned long block) {
        std::string stream(text.size(), '\0');
        cipher.Seek(block);
        cipher.Keystream(reinterpret_cast<unsigned char*>(stream.data()), stream.size());
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(text[i] ^ stream[i]);
    };
    apply(user, 0);
    // The name's length is rounded up to whole 64-byte blocks: 10 or 64 bytes put the password at
    // block 1, 65 bytes at block 2. The two texts thus never share keystream. The XOR left the
    // name's length as it was, so this may be worked out after the name is deciphered.
    apply(password, static_cast<unsigned long>((user.size() + 63) / 64));
    return true;
}

void AddTexts(ByteStream& stream, const TextRecords& records)
{
    for (const auto& [key, value] : records)
        stream.AddString(key, value);
}

std::string TimeText(int64_t seconds)
{
    // A time of 0 or less counts as not set and gives an empty cell, not a date in 1970. Other
    // times are written in UTC, whatever the server's own zone.
    if (seconds <= 0)
        return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The columns of the user table: the pane relies on the id in column 0, the
// password in column 5 and columns 8 and 9 being the server's own.
const std::vector<std::string> kUserColumnNames = {"ID",       "UserName", "Email",  "DisplayName", "Access",
                                                   "Password", "Groups",   "Roles",  "Created",     "LastSignIn"};
// The column numbers are shared by kUserColumnNames, the rows UserTable builds, the cases of
// ApplyUserCell and kFieldOfColumn in ChangeUserTable. A column that moves must move in all four.
constexpr int64_t kPasswordColumn = 5;

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Applies one cell text of the user table to an account; false with a reason.
bool ApplyUserCell(UserRecord& user, int64_t column, const std::string& text, std::string& error)
{
    // The record is changed in place and may be half changed when this returns false, as with
    // groups set before their names are checked. ChangeUserTable works on copies and drops them on
    // a refusal. Columns 0, 8 and 9 fall to the default and are refused.
    switch (column) {
    case 1:
        if (!ValidUserName(text)) {
            error = kUserNameRule;
            return false;
        }
        user.name = text;
        return true;
    case 2:
        user.email = text;
        return true;
    case 3:
        user.displayName = text;
        return true;
    case 4:
        // An empty cell is taken as viewer and not passed to AccessFromName, so clearing the cell
        // takes rights away instead of failing.
        if (text.empty()) {
            user.access = Access::Viewer;
            return true;
        }
        if (!AccessFromName(text, user.access)) {
            error = "Access is viewer, editor or admin, not " + text;
            return false;
        }
        return true;
    case kPasswordColumn:
        // The typed password is hashed here and goes no further in the record. Empty text clears
        // the hash, which UserTable then shows as an empty cell.
        user.passwordHash = text.empty() ? std::string() : HashPassword(text);
        return true;
    case 6:
        user.groups = SplitNames(text);
        for (const std::string& group : user.groups)
            if (!ValidGroupName(group)) {
                error = "A group name is 1 to 64 letters, digits, '_' or '-': " + group;
                return false;
            }
        return true;
    case 7:
        user.roles = text;
        return true;
    default:
        error = "Column " + std::to_string(column) + " of the user table is not edited";
        return false;
    }
}

// A reply's stream, its "Func" and "MSID" written.
ByteStream ReplyStream(const std::string& func, const std::string& msid)
{
    ByteStream reply;
    reply.AddString("Func", func);
    reply.AddString("MSID", msid);
    return reply;
}

// The acknowledgement of a change the store made, or the store's reason.
Reply Outcome(bool done, const std::string& func, const std::string& msid, const std::string& error)
{
    return Reply{done ? Acknowledgement(func, msid) : ErrorReply(msid, error)};
}

// What an asset request names: 'A' a file, 'I' (the default) a picture.
char AssetKind(const ByteStream& request)
{
    char kind = 'I';
    request.GetChar("Type", kind);
    return kind;
}

} // namespace

std::string Acknowledgement(const std::string& func, const std::string& msid)
{
    return Session::Envelope(ReplyStream(func, msid));
}

std::string ErrorReply(const std::string& msid, const std::string& detail)
{
    ByteStream reply = ReplyStream("ERR", msid);
    reply.AddString("Detail", detail);
    return Session::Envelope(reply);
}

std::string Session::Envelope(const ByteStream& stream)
{
    // The string is made at its full size first, as GetStream writes straight into it behind the
    // three bytes of the prefix. Handle takes the same prefix off a request.
    std::string bytes(3 + stream.GetStreamSize(), '\0');
    bytes.replace(0, 3, "BS=");
    stream.GetStream(bytes.data() + 3);
    return bytes;
}

Session::Session(ServerCore& core, std::string address) : m_core(core), m_address(std::move(address)) {}

Session::~Session()
{
    // What is still in m_staged are uploads whose last piece did not come; finished ones have left
    // the map and removed their own file. The error code overload keeps a failed removal from
    // throwing out of the destructor.
    std::error_code ec;
    for (const auto& [key, staged] : m_staged)
        fs::remove(staged.file, ec);
}

std::string Session::Greeting()
{
    // The text and stamp stay in the session because SignIn deciphers with them. A second greeting
    // replaces them, and a password enciphered under the first then no longer deciphers. Until the
    // first greeting the text is empty and SignIn refuses passwords.
    m_loginText = RandomText(32);
    m_loginStamp = ServerSecrets::StampText(NowNanoseconds());
    ByteStream status;
    status.AddString("Func", "STAT");
    status.AddUInt8("H", m_core.settings().browserSignIn ? 2 : 1);
    status.AddString("A", kServerKind);
    status.AddString("V", std::to_string(TARVO_VERSION_MAJOR) + "." + std::to_string(TARVO_VERSION_MINOR));
    status.AddString("W", m_loginText);
    status.AddString("T", m_loginStamp);
    // A program on this computer is told where the first password was
    // written, so its Login page names this server's folder (an instance's
    // own under a team's set-up) rather than the usual ones; a peer
    // elsewhere is told nothing of the server's files.
    if (ServerSecrets::SecretsMayTravel(false, m_address)) {
        // When there is no such file the record is left out, not sent empty.
        if (const std::string file = m_core.firstPassword().File(); !file.empty())
            status.AddString("P", file);
    }
    return Envelope(status);
}

Reply Session::Handle(std::string_view payload, bool binary)
{
    // The one text message with a meaning is "DISS", whose reply has no payload and ends the
    // connection. Any other text gets an empty reply and the connection stays.
    if (!binary) {
        if (payload == "DISS")
            return Reply{{}, {}, true};
        return {};
    }
    if (payload.size() < 3 || payload.substr(0, 3) != "BS=")
        return {};
    ByteStream request(true);
    if (!request.LoadStream(payload.data() + 3, payload.size() - 3))
        return {};
    const std::string func = StringRecord(request, "Func");
    const std::string msid = StringRecord(request, "MSID");
    // Without an id no reply could reach a handler.
    if (msid.empty())
        return {};
    try {
        // A reason left from earlier is taken off before the request runs, so the one taken after
        // Dispatch is this request's own.
        m_core.store().TakeUnavailable();
        // This is remembered before Dispatch, because RefreshUser clears m_signedIn when the
        // lookup fails, also when the cause is the store and not the account.
        const bool signedIn = m_signedIn;
        Reply reply = Dispatch(func, msid, request);
        // An unreachable store is said as such, not as a refused sign-in or
        // an empty list; and an account it could not look up is not gone:
        // the session stays signed in for when the store is back.
        const std::string unavailable = m_core.store().TakeUnavailable();
        // The log is told after each dispatched request that did not throw, with an empty reason
        // too, which stands for a store that answered.
        Log::StoreState(unavailable);
        if (!unavailable.empty()) {
            // A sign-in is the exception: it decides m_signedIn itself, and one that could not be
            // checked leaves the session signed out.
            if (func != "STAT")
                m_signedIn = signedIn;
            // The reason (the database's address, say) goes to the log
            // and to signed-in users, never to a peer not signed in.
            return Reply{ErrorReply(msid, signedIn ? unavailable : std::string(StoreUnavailableText))};
        }
        return reply;
    } catch (const std::exception& e) {
        // Whatever a request throws ends here as an error reply under its own id, so one failed
        // request leaves the connection and the session in place.
        Log::RequestFailed(m_user.name, func, e.what());
        return Reply{ErrorReply(msid, std::string("The server could not answer: ") + e.what())};
    }
}

Reply Session::Dispatch(const std::string& func, const std::string& msid, ByteStream& request)
{
    // The sign-in comes before the check for a signed-in user, since it is the one function open
    // to a peer without an account. It may also be sent again on a session already signed in.
    if (func == "STAT")
        return SignIn(msid, request);
    if (!m_signedIn)
        return Reply{ErrorReply(msid, kNotSignedIn)};
    // Access may have changed since the sign-in (the user table is live).
    // An account deleted or renamed meanwhile ends the connection, so the
    // program shows its user as signed out instead of meeting refusals.
    RefreshUser();
    // This has to follow RefreshUser directly: the methods below trust m_user for their rights and
    // do not look the account up again.
    if (!m_signedIn)
        return Reply{ErrorReply(msid, kAccountGone), {}, true};
    if (func == "GTL")
        return Tables(msid, request);
    // Both read rows through one method: GTP names a table, GTS brings the statement's text.
    if (func == "GTP" || func == "GTS")
        return Table(func, msid, request);
    if (func == "UDF")
        return UploadPiece(msid, request);
    if (func == "WDF")
        return UploadStream(msid, request);
    if (func == "ADF")
        return UploadAssets(msid, request);
    if (func == "GDI")
        return Asset(msid, request);
    if (func == "PDA")
        return Publish(msid, request);
    if (func == "GDL")
        return DashboardList(msid, request);
    if (func == "GUT")
        return UserTable(msid);
    if (func == "MUT")
        return ChangeUserTable(msid, request);
    return Reply{ErrorReply(msid, "Unknown function: " + Echo(func))};
}

void Session::RefreshUser()
{
    UserRecord fresh;
    // The id must match as well as the name: when an account is deleted and another made under its
    // name, the old session does not pass over to the new account. Taking the fresh record also
    // brings in changed groups and access for this very request.
    if (m_core.store().FindUser(m_user.name, fresh) && fresh.id == m_user.id)
        m_user = fresh;
    else
        m_signedIn = false;
}

// ---- Sign-in --------------------------------------------------------------------------

Reply Session::SignIn(const std::string& msid, ByteStream& request)
{
    // The value of H picks the credentials: 101 an enciphered name and password, 201 an e-mail and
    // a cookie. Anything else, a missing H included, leaves accepted false and is refused as
    // carrying none.
    uint8_t h = 0;
    request.GetUInt8("H", h);
    Store& store = m_core.store();
    UserRecord user;
    bool accepted = false;
    std::string name;
    if (h == 101) {
        // Enciphered text can hold any byte, so the name and password are read as buffers, while
        // the cookie sign-in below reads strings.
        name = BufferText(request, "U");
        std::string password = BufferText(request, "P");
        if (!m_loginText.empty() && DecipherSignIn(m_loginText, m_loginStamp, name, password)) {
            // A name without an account costs the same check as a wrong
            // password; a store that could not be asked checks nothing.
            const bool known = store.FindUser(name, user);
            // VerifyPassword stands before the test of known on purpose: with the two swapped, an
            // unknown name would skip the hash work and answer faster. DecoyHash gives it
            // something to work on, and known still decides at the end.
            if (known || !store.Unreachable())
                accepted = VerifyPassword(password, known ? user.passwordHash : DecoyHash()) && known;
        }
        // The deciphered password is wiped on both outcomes, before any reply is made.
        OPENSSL_cleanse(password.data(), password.size());
    } else if (h == 201) {
        name = StringRecord(request, "E");
        accepted = ProgramCookieUser(store, name, StringRecord(request, "C"), user);
    }
    // This comes before the plain refusal, because an unreachable store also leaves accepted false
    // and would otherwise count against the user. The empty reply is replaced in Handle.
    if (!accepted && store.Unreachable()) {
        // Nothing was checked: the user is told the store is unavailable
        // (Handle answers with its reason) and no failure is counted.
        m_signedIn = false;
        Log::SignInRefused(name, m_address, "the store is unavailable, the sign-in was not checked");
        return {};
    }
    if (!accepted) {
        // A failed sign-in on a session that was signed in signs it out; the former user does not
        // stay in place.
        m_signedIn = false;
        Log::SignInRefused(name, m_address, h == 101 ? "wrong name or password" : h == 201 ? "unknown e-mail or cookie" : "no credentials");
        // The failure is counted here, and what the throttle returns for this name and address
        // goes out as the reply's second field.
        return Reply{ErrorReply(msid, kSignInRefused), m_core.throttle().Failed(name, m_address)};
    }
    // The cookie is passed on just for a cookie sign-in, so that SignedIn can close the session it
    // stood for. A password sign-in passes none and closes nothing.
    return SignedIn(msid, std::move(user), h == 201 ? StringRecord(request, "C") : std::string(),
                    h == 101 ? "password" : "cookie");
}

Reply Session::BrowserSignedIn(const std::string& userName)
{
    UserRecord user;
    // A session already signed in is left as it is, so a browser sign-in cannot change its user.
    // That case and an unknown name both give an empty reply.
    if (m_signedIn || !m_core.store().FindUser(userName, user))
        return {};
    return SignedIn({}, std::move(user), {}, "browser");
}

Reply Session::SignedIn(const std::string& msid, UserRecord user, const std::string& usedCookie,
                        const char* kind)
{
    Store& store = m_core.store();
    // The program's cookie is a session of its own: a sign-in on another
    // computer opens another and leaves this one's valid. Only what the
    // sign-in changes is written, never the record read above: a reset,
    // demotion or rename committed meanwhile stands. And a read needs no
    // write: when the store cannot take one (a full disk) the sign-in
    // stands, the cookie it came with stays valid and no new one is made.
    std::string error;
    // The new session is opened before the old one is closed. Were it the other way round, a store
    // failing in between would leave the program with no valid cookie.
    std::string cookie = OpenSession(store, user, 'P', error);
    const int64_t now = int64_t(std::time(nullptr));
    // Both writes must succeed before the used cookie is closed. If the session opened but the
    // sign-in was not recorded, the new cookie is handed out and the old one stays open too.
    if (!cookie.empty() && store.RecordSignIn(user.id, {}, now, error)) {
        user.lastSignIn = now;
        // The cookie is replaced by the one this sign-in hands out.
        CloseSession(store, usedCookie);
    } else {
        Report::Warning("sign-in of " + Log::Quoted(user.name) + " not recorded, the account signs in all the same: " +
                        error);
        // Without a new cookie the program gets back the one it came with. After a password
        // sign-in that is empty, and the reply then carries no "C".
        if (cookie.empty())
            cookie = usedCookie;
        // The failed write may have left a reason in the store. Without taking it off here, Handle
        // would find it and answer this accepted sign-in with an error.
        store.TakeUnavailable();
    }
    // The session changes hands here, after the store's part is done. m_user is the record the
    // later checks of rights go by until RefreshUser replaces it.
    m_user = user;
    m_sessionToken = cookie;
    m_signedIn = true;
    Log::SignedIn(user.name, m_address, kind);

    ByteStream status;
    status.AddString("Func", "STAT");
    // A browser's sign-in was not asked for by a message of the program, so there is no id to send
    // back and the record is left out.
    if (!msid.empty())
        status.AddString("MSID", msid);
    status.AddUInt8("H", 0);
    status.AddString("A", kServerKind);
    status.AddString("V", std::to_string(TARVO_VERSION_MAJOR) + "." + std::to_string(TARVO_VERSION_MINOR));
    ByteStream record;
    record.AddInt64("I", user.id);
    record.AddString("U", user.name);
    record.AddString("E", user.email);
    record.AddString("R", user.roles);
    // The first byte is the user table's rights: open, add, edit, delete.
    const uint8_t rights = user.access == Access::Admin ? 0x0F : 0x00;
    // The second byte is the access level as its number. The first is 0x0F for an administrator,
    // all four rights at once, and 0 for anyone else.
    record.AddUInt8Vector("A", {rights, uint8_t(user.access), 0, 0, 0});
    status.AddStream("M", record);
    if (!cookie.empty())
        status.AddString("C", cookie);
    return Reply{Envelope(status)};
}

// ---- Rights ---------------------------------------------------------------------------

bool Session::MayRead(const std::string& group) const
{
    // An administrator reads all groups without being a member of them, so m_user.groups is not
    // looked at.
    if (m_user.access == Access::Admin)
        return true;
    return std::find(m_user.groups.begin(), m_user.groups.end(), group) != m_user.groups.end();
}

bool Session::MayWrite(const std::string& group) const
{
    // The comparison relies on the Access values rising from viewer through editor to admin. An
    // access level added to the enum must be put in its place in that order.
    return MayRead(group) && m_user.access >= Access::Editor;
}

std::vector<std::string> Session::VisibleGroups(bool forWriting)
{
    std::vector<std::string> out;
    // The store's groups are walked, not the user's, so a group that is named in an account but
    // unknown to the store is not listed. The store's order is kept.
    for (const std::string& group : m_core.store().Groups())
        if (forWriting ? MayWrite(group) : MayRead(group))
            out.push_back(group);
    return out;
}

std::optional<Reply> Session::CheckTarget(const std::string& msid, const ByteStream& request, bool writing,
                                          std::string& group)
{
    // An empty optional means the request may go on; a reply in it is the refusal to send as it
    // is. The group is filled in before the checks, so callers use it just when nothing was
    // refused.
    const std::string alias = StringRecord(request, "DBAlias");
    group = StringRecord(request, "DBName");
    if (alias != m_core.settings().alias)
        return Reply{ErrorReply(msid, "No such connection: " + Echo(alias))};
    const std::vector<std::string> groups = m_core.store().Groups();
    // A group the user may not read gets the same words as one that does not exist, so the reply
    // does not give away that it is there.
    if (std::find(groups.begin(), groups.end(), group) == groups.end() || !MayRead(group))
        return Reply{ErrorReply(msid, "No such database: " + Echo(group))};
    // This refusal comes after the one above, so it is told just to users who may read the group
    // and already know of it.
    if (writing && !MayWrite(group))
        return Reply{ErrorReply(msid, "You may not change the tables of " + Echo(group))};
    return std::nullopt;
}

std::optional<Reply> Session::CheckTable(const std::string& msid, const ByteStream& request, std::string& group,
                                         std::string& table)
{
    // Both table uploads begin here, so writing is asked for. The rights are checked before the
    // name, and the name is echoed to users who may write to the group.
    if (std::optional<Reply> refused = CheckTarget(msid, request, true, group))
        return refused;
    table = StringRecord(request, "TableName");
    if (!ValidTableName(table))
        return Reply{ErrorReply(msid, "Not a table name this server keeps: " + Echo(table))};
    return std::nullopt;
}

// ---- Tables ---------------------------------------------------------------------------

Reply Session::Tables(const std::string& msid, ByteStream& request)
{
    uint8_t access = 0;
    request.GetUInt8("Access", access);
    // An Access of 6 asks for the groups the user may write to; any other value, or none, lists
    // those the user may read.
    const std::vector<std::string> groups = VisibleGroups(access == 6);
    ByteStream reply = ReplyStream("GTL", msid);
    std::vector<ByteStream> connections;
    // A user without groups gets an empty list of connections, not a connection with no databases
    // in it.
    if (!groups.empty()) {
        ByteStream connection;
        connection.AddString("DBAlias", m_core.settings().alias);
        connection.AddStringVector("DBList", groups);
        // The tables of a group are stored under the group's own name as key, so a reader takes
        // the names from DBList first and then looks up each list.
        for (const std::string& group : groups)
            connection.AddStringVector(group, m_core.store().Tables(group));
        connections.push_back(std::move(connection));
    }
    reply.AddStreamVector("Connections", connections);
    return Reply{Envelope(reply)};
}

namespace {

void AddThumbs(ByteStream& stream, const std::vector<std::string>& thumbs)
{
    // Without thumbnails no record is written, so a reply for a table without pictures has no
    // "Thumbs" key.
    if (thumbs.empty())
        return;
    std::vector<const void*> addresses;
    std::vector<uint64_t> lengths;
    for (const std::string& png : thumbs) {
        addresses.push_back(png.data());
        lengths.push_back(png.size());
    }
    stream.AddBufferVector("Thumbs", addresses, lengths);
}

} // namespace

std::string TableReply(const TextRecords& before, const MiniFrad& table, const std::string& name,
                       const TextRecords& after, const std::vector<std::string>& thumbs)
{
    // Every record but the cells, in their order, then laid out in the
    // payload with the cells in their place.
    ByteStream head;
    AddTexts(head, before);
    table.AddColumnsToByteStream(head, name);
    // The count at this point is the index where the two cell records belong: behind the column
    // records, before the texts that follow.
    const uint64_t cellsAt = head.GetRecordCount();
    AddTexts(head, after);
    AddThumbs(head, thumbs);
    ByteStream::PreAllocateList layout;
    for (uint64_t i = 0; i < head.GetRecordCount(); ++i) {
        if (i == cellsAt) {
            // Just the sizes are given for the cells, so they are copied once, straight into the
            // payload, and not into a stream first.
            layout.emplace_back("cTile", dt_buffer, table.cTileSize);
            layout.emplace_back("cMint", dt_buffer, table.cMintSize);
        }
        const ByteStreamBuffer* record = head.GetRecord(i);
        layout.emplace_back(std::string(record->GetKey()), record->GetType(), record->GetValueSize());
    }
    const uint64_t size = ByteStream::GetPreAllocateSize(layout);
    std::string payload;
    payload.reserve(3 + size);
    // The order matters: reserve gets the memory, its pages are then taken together, and resize
    // fills them without moving the string. With resize first the pages would come one at a time
    // as they are written.
    ServerWire::TakePagesAtOnce(payload.data(), payload.capacity());
    payload.resize(3 + size);
    ByteStream reply;
    // A layout leaves out records without a value (an empty heap, a table
    // without rows): such a reply goes the plain way.
    if (!reply.PreAllocate(layout, payload.data() + 3, size) || reply.GetRecordCount() != layout.size()) {
        // The plain stream is built from the start again, with the same records in the same order,
        // so a reader sees no difference but the records a layout leaves out.
        ByteStream plain;
        AddTexts(plain, before);
        table.AddToByteStream(plain, name);
        AddTexts(plain, after);
        AddThumbs(plain, thumbs);
        return Session::Envelope(plain);
    }
    for (uint64_t i = 0; i < head.GetRecordCount(); ++i) {
        // The records are found by key, as the laid-out stream has its own copies of them with
        // room for the values. The sizes match because the layout was made from these same
        // records.
        const ByteStreamBuffer* record = head.GetRecord(i);
        std::memcpy(reply.GetRecord(record->GetKey())->GetValue(), record->GetValue(), record->GetValueSize());
    }
    std::memcpy(reply.GetRecord("cTile")->GetValue(), table.cTile, table.cTileSize);
    std::memcpy(reply.GetRecord("cMint")->GetValue(), table.cMint, table.cMintSize);
    payload.replace(0, 3, "BS=");
    return payload;
}

namespace {

// The pieces' pages, every byte of which is written next, taken at once;
// a large reply's in parts on a few threads, as the kernel takes longer to
// hand a page over than the reply takes to fill it.
void TakePagesOfPieces(std::vector<std::string>& pieces)
{
    constexpr size_t kPart = size_t(8) << 20;
    std::vector<std::pair<char*, size_t>> parts;
    // The strings are reserved but still empty at this point, so their capacity is walked and not
    // their size. A capacity of 20 MiB gives parts of 8, 8 and 4 MiB.
    for (std::string& piece : pieces)
        for (size_t at = 0; at < piece.capacity(); at += kPart)
            parts.emplace_back(piece.data() + at, std::min(kPart, piece.capacity() - at));
    size_t bytes = 0;
    for (const auto& part : parts)
        bytes += part.second;
    // Below 16 MiB this thread works alone. From there up to three helpers join, one fewer than
    // there are parts at most, since this thread takes parts too. With no parts bytes is 0, so the
    // subtraction is not reached.
    const size_t helpers = bytes < 2 * kPart ? 0 : std::min<size_t>(parts.size() - 1, 3);
    std::atomic<size_t> next{0};
    const auto take = [&] {
        // fetch_add hands out each index once, so no two threads take the same part and a slow one
        // does not hold back the others.
        for (size_t i; (i = next.fetch_add(1)) < parts.size();)
            ServerWire::TakePagesAtOnce(parts[i].first, parts[i].second);
    };
    std::vector<std::thread> threads;
    try {
        for (size_t t = 0; t < helpers; ++t)
            threads.emplace_back(take);
    } catch (const std::system_error&) {
        // No thread to spare: this one takes what is left.
    }
    take();
    // The threads use parts and next by reference, so they must end before this method returns.
    // Those started before a failure to start another are joined here as well.
    for (std::thread& thread : threads)
        thread.join();
}

// One message's bytes held in pieces of one size (the last shorter): a
// write at a message offset lands in the piece or pieces that hold it.
class PieceWriter {
public:
    PieceWriter(std::vector<std::string>& pieces, uint64_t piece) : m_pieces(pieces), m_piece(piece) {}

    void Write(uint64_t at, const void* bytes, uint64_t count)
    {
        const char* from = static_cast<const char*>(bytes);
        while (count > 0) {
            // With pieces of 10 bytes, 5 bytes at offset 8 become 2 at the end of piece 0 and 3 at
            // the start of piece 1. The pieces must have their final size by now, and the write
            // must end inside the message, as neither is checked.
            std::string& piece = m_pieces[size_t(at / m_piece)];
            const uint64_t within = at % m_piece;
            const uint64_t n = std::min<uint64_t>(count, piece.size() - within);
            std::memcpy(piece.data() + within, from, size_t(n));
            at += n;
            from += n;
            count -= n;
        }
    }
    void Write64(uint64_t at, uint64_t value)
    {
        char bytes[8];
        // The lowest byte goes first whatever the machine's own order, and the eight bytes may
        // fall across two pieces.
        for (int i = 0; i < 8; ++i)
            bytes[i] = char(value >> (8 * i));
        Write(at, bytes, 8);
    }

private:
    std::vector<std::string>& m_pieces;
    uint64_t m_piece;
};

} // namespace

bool TableReply(const TextRecords& before, const ResultRows& rows, const std::string& name, const TextRecords& after,
                Reply& reply, std::string& error, uint64_t onePiece, uint64_t piece)
{
    // The stream's records in their order: those of the head as they are,
    // the two cell records as their header, then room for their cells.
    MiniFrad table;
    // This fills in the columns, the row stride and the column offsets without building the cells,
    // which stay in rows until they are written to their places below.
    DescribeTable(rows, table);
    ByteStream head;
    AddTexts(head, before);
    table.AddColumnsToByteStream(head, name);
    const uint64_t cellsAt = head.GetRecordCount();
    AddTexts(head, after);
    // Both factors are widened first, so a large table's byte count is worked out in 64 bits.
    const uint64_t tileBytes = uint64_t(rows.rows) * uint64_t(table.RowStride);
    const uint64_t heapBytes = rows.HeapBytes();
    // These two are made without a value: they supply the header and key of the cell records, and
    // the cells' length shows in the positions.
    const ByteStreamBuffer tileRecord("cTile", dt_buffer, 0), mintRecord("cMint", dt_buffer, 0);
    struct Record {
        const ByteStreamBuffer* start; // its header, key and (for the head's records) value
        uint64_t cells;                // cell bytes after them
    };
    std::vector<Record> records;
    // The loop runs one step past the head's last record, so that the cell records are still put
    // in when nothing follows them. That last step adds no record of the head.
    for (uint64_t i = 0; i <= head.GetRecordCount(); ++i) {
        if (i == cellsAt) {
            records.push_back({&tileRecord, tileBytes});
            records.push_back({&mintRecord, heapBytes});
        }
        if (i < head.GetRecordCount())
            records.push_back({head.GetRecord(i), 0});
    }
    std::vector<uint64_t> positions(records.size() + 1);
    // In front of the records stand their count and one position more than there are records, 8
    // bytes each: 8 + 8 * (n + 1). Three records give 40, where the first one starts.
    positions[0] = 16 + 8 * records.size();
    // Each position is the end of the record before it, cells included, so the last one is the
    // length of the whole stream.
    for (size_t i = 0; i < records.size(); ++i)
        positions[i + 1] = positions[i] + records[i].start->GetSize() + records[i].cells;
    const uint64_t size = 3 + positions.back();
    // A message that fits is made one piece of exactly its size; the rest of the method then runs
    // the same way for one piece or many.
    if (size <= onePiece)
        piece = size;

    std::vector<std::string> pieces;
    try {
        // The division rounds up: 25 bytes in pieces of 10 give three, the last of 5. All the
        // memory is reserved inside the try, so a result too large ends as an error text before
        // anything of the reply is touched.
        pieces.resize(size_t((size + piece - 1) / piece));
        for (size_t i = 0; i < pieces.size(); ++i) {
            const uint64_t length = std::min<uint64_t>(piece, size - i * piece);
            pieces[i].reserve(size_t(length));
        }
    } catch (const std::bad_alloc&) {
        error = "The result could not be held in memory";
        return false;
    }
    TakePagesOfPieces(pieces);
    // The sizes are those reserved above, so nothing is allocated here, outside the try.
    // PieceWriter reads each piece's size to know where it ends, so this must come before the
    // first write.
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i].resize(size_t(std::min<uint64_t>(piece, size - i * piece)));
    PieceWriter out(pieces, piece);
    out.Write(0, "BS=", 3);
    out.Write64(3, records.size());
    // Positions count from behind the "BS=" prefix, which is why 3 is added wherever one is used
    // as a place in the message.
    for (size_t i = 0; i < positions.size(); ++i)
        out.Write64(3 + 8 + 8 * i, positions[i]);
    for (size_t i = 0; i < records.size(); ++i)
        out.Write(3 + positions[i], records[i].start->GetData(), records[i].start->GetSize());
    // The cells start behind their record's header and key, which the loop above has written. The
    // heap's record comes directly after the tile's, hence cellsAt + 1.
    const uint64_t tileAt = 3 + positions[cellsAt] + tileRecord.GetSize();
    const uint64_t mintAt = 3 + positions[cellsAt + 1] + mintRecord.GetSize();
    uint64_t heapStart = 0;
    for (size_t c = 0; c < rows.columns.size(); ++c) {
        const ResultColumn& column = rows.columns[c];
        // The cells lie column by column: with 100 rows, a column whose offset in a row is 12
        // starts 1200 bytes into the tile.
        const uint64_t cellsStart = tileAt + uint64_t(rows.rows) * uint64_t(table.ColOffsets[c]);
        const uint64_t textsStart = mintAt + heapStart;
        // EmitCells calls back with places counted from the column's own start, and the two
        // lambdas add where that start lies in the message. heapStart tells it how much text the
        // columns before it have.
        column.EmitCells(
            rows.rows, heapStart,
            [&](uint64_t at, const void* bytes, size_t n) { out.Write(cellsStart + at, bytes, n); },
            [&](uint64_t at, const void* bytes, size_t n) { out.Write(textsStart + at, bytes, n); });
        // A text column moves the start on by its own bytes and any other column leaves it, so the
        // texts of the columns lie one behind the other.
        heapStart += ColumnBaseTypeOf(column.Type()) == BaseText ? column.HeapBytes() : 0;
    }
    reply.payload.clear();
    reply.fragments.clear();
    // A reply carries its bytes in the payload or in the fragments, not in both. The two are
    // cleared first, so nothing from an earlier use of the reply goes along.
    if (size <= onePiece)
        reply.payload = std::move(pieces[0]);
    else
        reply.fragments = std::move(pieces);
    return true;
}

Reply Session::Table(const std::string& func, const std::string& msid, ByteStream& request)
{
    std::string group;
    if (std::optional<Reply> refused = CheckTarget(msid, request, false, group))
        return *refused;
    // This is a copy of the server's limits, so what is narrowed below holds for this one
    // statement.
    QueryLimits limits = m_core.settings().limits;
    limits.account = AccountId();
    // Less than a statement may read is free of the account's share: the
    // result is bounded by what is.
    const bool roomy = m_replyRoom == 0 || m_replyRoom >= limits.maxBytes;
    // With 100 MiB allowed for a statement and 30 MiB of room, this statement may read 30 MiB.
    if (!roomy)
        limits.maxBytes = m_replyRoom;
    int64_t limit = -1;
    // A limit that is missing, 0 or negative leaves takeRows as the settings have it.
    if (request.GetInt64("Limit", limit) && limit > 0)
        limits.takeRows = limit;
    std::string statement, table;
    if (func == "GTP") {
        table = StringRecord(request, "TableName");
        const std::vector<std::string> tables = m_core.store().Tables(group);
        // The name must match one the store lists for this group, so a table of another group or a
        // made-up name ends here and does not become part of a statement.
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            return Reply{ErrorReply(msid, "No such table: " + Echo(table))};
        // A double quote in the name is doubled, as SQL asks inside a quoted identifier: a"b is
        // written "a""b".
        std::string quoted = "\"";
        for (char c : table)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        statement = "SELECT * FROM " + quoted + "\"";
    } else {
        std::vector<std::string> parts;
        request.GetStringVector("Parts", parts);
        // The parts are joined with one space between them, and the text goes to QueryRows as it
        // stands, under the group and the limits worked out above.
        for (const std::string& part : parts)
            statement += (statement.empty() ? "" : " ") + part;
        table = "Query";
    }
    // The rows are shared so that the reply can hold them after this method has returned; see
    // where keep is set.
    auto rows = std::make_shared<ResultRows>();
    std::string error;
    if (!m_core.store().QueryRows(group, statement, limits, *rows, error)) {
        // The hint is added when the smaller bound was the one met. The test compares the error's
        // text with ByteLimitText, so the store must word that error through the same function.
        if (!roomy && error == ByteLimitText(limits.maxBytes))
            error += ", what this account's replies not yet read leave of its share of the server's memory: read "
                     "them, or try again once they are";
        return Reply{ErrorReply(msid, Log::FailedStatement(m_user.name, group, error, statement))};
    }
    const TextRecords before = {{"Func", func}, {"MSID", msid}};
    const TextRecords after = {{"DBAlias", m_core.settings().alias}, {"DBName", group}, {"TableName", table}};
    std::vector<int32_t> types;
    for (const ResultColumn& column : rows->columns)
        types.push_back(column.Type());
    if (!HasImageColumns(types)) {
        // The cells go once, from the columns into the reply's pieces; the
        // columns' memory goes back once the reply is on its way.
        Reply reply;
        const uint64_t onePiece = m_core.settings().onePieceBytes;
        // A reply of up to onePiece bytes goes out whole. A larger one is cut into pieces of
        // onePiece + 1: with onePiece at 1000, 2500 bytes become 1001, 1001 and 498.
        if (!TableReply(before, *rows, table, after, reply, error, onePiece, onePiece + 1))
            return Reply{ErrorReply(msid, Log::FailedStatement(m_user.name, group, error, statement))};
        reply.keep = std::move(rows);
        return reply;
    }
    MiniFrad result;
    // With image columns the table is built in full first, because making the thumbnails changes
    // its image cells, and they must be changed before they are written to the reply.
    if (!BuildTable(*rows, result, error))
        return Reply{ErrorReply(msid, Log::FailedStatement(m_user.name, group, error, statement))};
    // The image cells come back pointing at thumbnails made from the files
    // their upload sent.
    const std::vector<std::string> thumbs =
        MakeTableThumbnails(m_core.store(), group, result, m_core.settings().maxThumbnailSheets);
    return Reply{TableReply(before, result, table, after, thumbs)};
}

// ---- Uploads --------------------------------------------------------------------------

Reply Session::UploadPiece(const std::string& msid, ByteStream& request)
{
    std::string group, table;
    if (std::optional<Reply> refused = CheckTable(msid, request, group, table))
        return *refused;
    // Without the record the table is not overwritten.
    bool overwrite = false;
    request.GetBool("Overwrite", overwrite);
    MiniFrad rows;
    if (!rows.Load(&request, true))
        return Reply{ErrorReply(msid, "The rows of the upload do not read")};
    std::string error;
    const auto began = std::chrono::steady_clock::now();
    // A refused or failed write returns here, so the log line and Stored below speak of tables
    // that were written.
    if (!m_core.store().WriteTable(group, table, rows, overwrite, error))
        return Reply{ErrorReply(msid, error)};
    Log::UploadFinished(m_user.name, group, table, rows.NbRows, request.GetStreamSize(), std::chrono::steady_clock::now() - began);
    m_core.Stored(table);
    return Reply{Acknowledgement("UDF", msid)};
}

Reply Session::UploadStream(const std::string& msid, ByteStream& request)
{
    std::string group, table;
    if (std::optional<Reply> refused = CheckTable(msid, request, group, table))
        return *refused;
    uint64_t start = 0, total = 0, length = 0;
    request.GetUInt64("Start", start);
    request.GetUInt64("TotalSize", total);
    const char* data = request.GetBufferPtr("Data", length);
    // The declared total is tested with the first piece, so an upload that is too large is refused
    // before any of it reaches the disk.
    if (!data || total == 0 || total > m_core.settings().maxUploadBytes)
        return Reply{ErrorReply(msid, total > m_core.settings().maxUploadBytes
                                          ? "The upload is larger than the server takes"
                                          : "The upload carries no data")};
    // One unfinished upload is kept for a table on a connection; pieces for different tables may
    // come mixed.
    const std::string key = group + "/" + table;
    std::error_code ec;
    // A piece at 0 starts the upload over. What an earlier try left is removed before the counting
    // below, so a repeated upload does not use up the connection's share.
    if (start == 0) {
        if (auto it = m_staged.find(key); it != m_staged.end()) {
            fs::remove(it->second.file, ec);
            m_staged.erase(it);
        }
        // Bounded per connection: a few unfinished uploads, together no
        // larger than one may be.
        uint64_t staged = 0;
        for (const auto& [name, upload] : m_staged)
            staged += upload.total;
        // Taking the minimum keeps the subtraction from wrapping. With 100 allowed and 70 already
        // declared by other uploads, one of 40 is refused and one of 30 goes in. It is the
        // declared totals that count, not the bytes received so far.
        if (m_staged.size() >= kMaxStagedUploads || total > m_core.settings().maxUploadBytes - std::min(staged, m_core.settings().maxUploadBytes))
            return Reply{ErrorReply(msid, "Too many unfinished uploads on this connection")};
        const fs::path folder = m_core.settings().dataFolder / "uploads";
        fs::create_directories(folder, ec);
        // The file's name is random and owes nothing to the request, so two connections sending
        // the same table write to two files.
        m_staged[key] = Staged{folder / (RandomText(24) + ".part"), total, 0};
    }
    // A piece that did not start the upload must find its entry here, with the total it declared
    // at first and the bytes before it all received.
    auto it = m_staged.find(key);
    if (it == m_staged.end() || it->second.total != total || it->second.received != start ||
        length > total - start) {
        // A gap, a repeat or a piece that is too long ends the upload: its file goes, and the
        // program must begin again at 0.
        if (it != m_staged.end()) {
            fs::remove(it->second.file, ec);
            m_staged.erase(it);
        }
        return Reply{ErrorReply(msid, "The upload's pieces do not follow each other")};
    }
    Staged& staged = it->second;
    {
        // The file is opened for each piece and closed with this block, so none stays open between
        // requests. flush brings a full disk to light now, before the bytes are counted as
        // received.
        std::ofstream out(staged.file, std::ios::binary | std::ios::app);
        out.write(data, std::streamsize(length));
        if (!out.flush()) {
            fs::remove(staged.file, ec);
            m_staged.erase(it);
            return Reply{ErrorReply(msid, "The upload could not be written to the server's disk")};
        }
    }
    staged.received += length;
    if (staged.received < staged.total)
        return Reply{Acknowledgement("WDF", msid)};

    // The whole stream is here: the table becomes visible in one transaction.
    const fs::path file = staged.file;
    // What is still needed is copied out first, as staged refers into the map and ends with the
    // erase on the next line. From then on this method removes the file, not the destructor.
    const auto began = staged.began;
    m_staged.erase(it);
    std::string error;
    bool written = false;
    int64_t rowCount = 0;
    {
        // The stream and the rows live in this block, so they are gone before the file is removed.
        // The file goes whether or not the table was written.
        ByteStream stream(true);
        MiniFrad rows;
        if (!stream.Read(file.string()) || !rows.Load(&stream, true))
            error = "The uploaded table does not read";
        else
            written = m_core.store().WriteTable(group, table, rows, true, error);
        rowCount = rows.NbRows;
    }
    fs::remove(file, ec);
    if (!written)
        return Reply{ErrorReply(msid, error)};
    Log::UploadFinished(m_user.name, group, table, rowCount, total, std::chrono::steady_clock::now() - began);
    m_core.Stored(table);
    return Reply{Acknowledgement("WDF", msid)};
}

Reply Session::UploadAssets(const std::string& msid, ByteStream& request)
{
    std::string group;
    if (std::optional<Reply> refused = CheckTarget(msid, request, true, group))
        return *refused;
    const std::string table = StringRecord(request, "TableName");
    const char kind = AssetKind(request);
    std::vector<std::string> destinations, sources;
    request.GetStringVector("Dst", destinations);
    std::string error;
    // The presence of "Src" decides between the two ways: with it the assets are copied from paths
    // already in the store, without it their bytes come in the request.
    if (request.GetStringVector("Src", sources)) {
        // Paths of a live source's assets: copied on the server.
        const std::string sourceGroup = StringRecord(request, "sDBName");
        // The source needs the right to read, the destination was checked for writing above. As
        // the two groups must be the same, the check of the source mainly settles which refusal is
        // told.
        if (StringRecord(request, "sDBAlias") != m_core.settings().alias || !MayRead(sourceGroup))
            return Reply{ErrorReply(msid, "No such database: " + Echo(sourceGroup))};
        if (sourceGroup != group)
            return Reply{ErrorReply(msid, "Assets are copied only inside one database")};
        bool copied = true;
        // Sources and destinations are paired by their place, and what one list has over the other
        // is left out. The first copy that fails ends the loop, and its reason is the reply.
        for (size_t i = 0; copied && i < std::min(sources.size(), destinations.size()); ++i)
            copied = m_core.store().CopyAsset(group, sources[i], destinations[i], table, error);
        return Outcome(copied, "ADF", msid, error);
    }
    std::vector<const char*> files, previews;
    std::vector<uint64_t> fileSizes, previewSizes;
    // The type names the record that holds the bytes: pictures come under "Images", files under
    // "Assets". For files "Images" is free to carry their previews, read further down.
    request.GetBufferVector(kind == 'I' ? "Images" : "Assets", files, fileSizes);
    std::vector<DataServer::Asset> assets;
    for (size_t i = 0; i < std::min(files.size(), destinations.size()); ++i)
        assets.push_back({destinations[i], kind == 'I' ? 'I' : 'A', std::string(files[i], fileSizes[i])});
    // A file's preview is kept beside it when every file of the batch has one.
    if (kind == 'A' && request.GetBufferVector("Images", previews, previewSizes) && previews.size() == files.size())
        for (size_t i = 0; i < std::min(previews.size(), destinations.size()); ++i)
            assets.push_back({destinations[i], 'P', std::string(previews[i], previewSizes[i])});
    // The files and their previews go to the store in one call.
    return Outcome(m_core.store().PutAssets(group, table, assets, error), "ADF", msid, error);
}

Reply Session::Asset(const std::string& msid, ByteStream& request)
{
    std::string group;
    if (std::optional<Reply> refused = CheckTarget(msid, request, false, group))
        return *refused;
    const std::string path = StringRecord(request, "Path");
    std::string bytes;
    // Just 'A' and 'I' are asked of the store, whatever letter the request held, so a preview kept
    // under 'P' is not given out here.
    if (!m_core.store().GetAsset(group, path, AssetKind(request) == 'A' ? 'A' : 'I', bytes))
        return Reply{ErrorReply(msid, "No asset - " + Echo(path))};
    ByteStream reply = ReplyStream("GDI", msid);
    reply.AddBuffer("Data", bytes.data(), bytes.size());
    return Reply{Envelope(reply)};
}

// ---- Dashboards -----------------------------------------------------------------------

Reply Session::Publish(const std::string& msid, ByteStream& request)
{
    const std::string name = StringRecord(request, "Name");
    const std::string group = StringRecord(request, "Group");
    const std::vector<std::string> groups = m_core.store().Groups();
    // These are the rules of CheckTarget, written out because this request names a "Group" and no
    // connection alias.
    if (std::find(groups.begin(), groups.end(), group) == groups.end() || !MayRead(group))
        return Reply{ErrorReply(msid, "No such group: " + Echo(group))};
    if (!MayWrite(group))
        return Reply{ErrorReply(msid, "You may not publish to " + Echo(group))};
    if (!ValidTableName(name))
        return Reply{ErrorReply(msid, "Not a dashboard name this server keeps: " + Echo(name))};
    ByteStream dash;
    if (!request.GetStream("Dash", dash))
        return Reply{ErrorReply(msid, "The dashboard does not read")};
    // The dashboard is kept as the bytes of its own stream, without the "BS=" prefix of a message.
    std::string document(dash.GetStreamSize(), '\0');
    dash.GetStream(document.data());
    std::vector<DashboardFile> files;
    const auto collect = [&](const char* namesKey, const char* bytesKey, const char* kind) {
        std::vector<std::string> names;
        std::vector<const char*> bytes;
        std::vector<uint64_t> sizes;
        request.GetStringVector(namesKey, names);
        request.GetBufferVector(bytesKey, bytes, sizes);
        // Names and contents are paired by their place, a surplus on either side is left out, and
        // the bytes are copied out of the request.
        for (size_t i = 0; i < std::min(names.size(), bytes.size()); ++i)
            files.push_back({kind, names[i], std::string(bytes[i], sizes[i])});
    };
    collect("GeoNames", "GeoData", "geo");
    collect("AssetNames", "AssetData", "asset");
    std::string error;
    // A dashboard the web cannot lay out is refused now, not answered as
    // published and then refused on every page.
    if (DashboardDocument read; !ReadDashboardDocument(document, read, error))
        return Reply{ErrorReply(msid, error + ", so it cannot be published")};
    // All map caches are checked before the store is touched, so one that is refused leaves a
    // dashboard of that name as it was.
    for (const DashboardFile& file : files)
        if (file.kind == "geo" && !GeoCheckPublishedCache(file.bytes, error))
            return Reply{ErrorReply(msid, "The map cache " + Echo(file.name) + " cannot be published: " + error)};
    if (!m_core.store().PutDashboard(group, name, document, files, error))
        return Reply{ErrorReply(msid, error)};
    Log::Published(m_user.name, group, name);
    return Reply{Acknowledgement("PDA", msid)};
}

Reply Session::DashboardList(const std::string& msid, ByteStream& request)
{
    uint8_t access = 0;
    request.GetUInt8("Access", access);
    const std::vector<std::string> groups = VisibleGroups(access == 6);
    // The list is read once and then filtered for each group, so the groups of one reply all come
    // from the same reading.
    const std::vector<DashboardEntry> all = m_core.store().Dashboards();
    std::vector<std::string> dashboards;
    std::vector<int32_t> lookup;
    for (const std::string& group : groups) {
        // Each group adds a start and a count into the flat list of names. Groups with 2, 0 and 3
        // dashboards give 0, 2, 2, 0, 2, 3, so a group without any still has its pair.
        const int32_t first = int32_t(dashboards.size());
        for (const DashboardEntry& entry : all)
            if (entry.group == group)
                dashboards.push_back(entry.name);
        lookup.push_back(first);
        lookup.push_back(int32_t(dashboards.size()) - first);
    }
    ByteStream reply = ReplyStream("GDL", msid);
    reply.AddStringVector("GroupList", groups);
    reply.AddStringVector("DashList", dashboards);
    reply.AddInt32Vector("GroupLookup", lookup);
    return Reply{Envelope(reply)};
}

// ---- The user table -------------------------------------------------------------------

Reply Session::UserTable(const std::string& msid)
{
    if (m_user.access != Access::Admin)
        return Reply{ErrorReply(msid, kDenied)};
    // The password column holds each hash enciphered under a key made for
    // this reply: the pane only tells set from empty.
    std::array<unsigned char, 256> key{};
    uint64_t nonce = 0;
    // Both draws must succeed before anything is enciphered; otherwise the request ends with an
    // error and no hash leaves the server.
    if (RAND_bytes(key.data(), int(key.size())) != 1 ||
        RAND_bytes(reinterpret_cast<unsigned char*>(&nonce), sizeof nonce) != 1)
        return Reply{ErrorReply(msid, "The server's random source failed")};
    ChaCha20 cipher(key.data(), key.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));

    std::vector<std::vector<std::string>> rows;
    for (const UserRecord& user : m_core.store().Users()) {
        std::string password;
        // An account without a password keeps an empty cell, which is how the pane tells it from
        // one with a password. The enciphered bytes are not text, so they are written in hex.
        if (!user.passwordHash.empty()) {
            std::string hidden = user.passwordHash;
            cipher.Crypt(reinterpret_cast<const unsigned char*>(hidden.data()),
                         reinterpret_cast<unsigned char*>(hidden.data()), hidden.size());
            password = Hex(reinterpret_cast<const unsigned char*>(hidden.data()), hidden.size());
        }
        rows.push_back({std::to_string(user.id), user.name, user.email, user.displayName, AccessName(user.access),
                        password, JoinNames(user.groups), user.roles, TimeText(user.created),
                        TimeText(user.lastSignIn)});
    }
    rows.emplace_back(kUserColumnNames.size()); // the row the pane leaves out
    // The cells are all handed over as text; the id column alone is typed as a number.
    std::vector<int32_t> types(kUserColumnNames.size(), TypeText);
    types[0] = TypeBigInt;
    MiniFrad table = MiniFrad::GenMiniFrad("USER", types, rows, kUserColumnNames);
    ByteStream users;
    table.AddToByteStream(users, "USER");

    // The status and the stamp are made for this reply and travel in it as "S" and "T", as the key
    // and nonce are sealed with them. ChangeUserTable reads the program's changes by the same two
    // values.
    const int32_t status = ServerSecrets::DrawStatus();
    const std::string stamp = ServerSecrets::StampText(NowNanoseconds());
    // The sealed part is 8 bytes of nonce, lowest first, followed by the 256 bytes of the key. It
    // can be wiped once sealed holds its enciphered copy.
    std::string plain(264, '\0');
    for (int i = 0; i < 8; ++i)
        plain[size_t(i)] = char((nonce >> (8 * i)) & 0xFF);
    std::memcpy(plain.data() + 8, key.data(), key.size());
    std::string sealed(plain.size(), '\0');
    ServerSecrets::Crypt(status, stamp, plain.data(), sealed.data(), plain.size());
    OPENSSL_cleanse(plain.data(), plain.size());
    OPENSSL_cleanse(key.data(), key.size());

    ByteStream reply = ReplyStream("GUT", msid);
    reply.AddStream("U", users);
    reply.AddInt32("S", status);
    reply.AddString("T", stamp);
    reply.AddBuffer("M", sealed.data(), sealed.size());
    return Reply{Envelope(reply)};
}

Reply Session::ChangeUserTable(const std::string& msid, ByteStream& request)
{
    if (m_user.access != Access::Admin)
        return Reply{ErrorReply(msid, kDenied)};
    int32_t status = 0;
    std::string stamp;
    uint64_t length = 0;
    const char* sealed = request.GetBufferPtr("C", length);
    ByteStream body;
    std::string plain(length, '\0');
    // The tests run in this order for a reason: the pointer and both values must be there before
    // Crypt reads them, and Crypt must have filled plain before it is loaded as a stream.
    if (!sealed || !request.GetInt32("S", status) || !request.GetString("T", stamp) ||
        !ServerSecrets::Crypt(status, stamp, sealed, plain.data(), length) || !body.LoadStream(plain.data(), length)) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return Reply{ErrorReply(msid, "The changes do not read")};
    }
    // The text can hold newly typed passwords, so it is wiped on the good path as well as on the
    // refusal above.
    OPENSSL_cleanse(plain.data(), plain.size());
    std::vector<std::vector<std::string>> add;
    std::vector<int64_t> remove, modColumns, modRows;
    std::vector<std::string> modValues;
    body.GetVector2D("Add", add);
    body.GetInt64Vector("Del", remove);
    body.GetInt64Vector("ModC", modColumns);
    body.GetInt64Vector("ModR", modRows);
    body.GetStringVector("ModV", modValues);
    // The three lists describe one edit at each index (column, row id, value), so lists of
    // different length cannot be matched up.
    if (modColumns.size() != modRows.size() || modColumns.size() != modValues.size())
        return Reply{ErrorReply(msid, "The changes do not read")};

    // The edits are made on these copies. Nothing reaches the store before ChangeUsers at the end,
    // so a refusal at any edit leaves all accounts as they were.
    std::map<int64_t, UserRecord> users;
    for (UserRecord& user : m_core.store().Users())
        users[user.id] = std::move(user);
    std::set<int64_t> changed;
    std::string error;
    for (size_t i = 0; i < modColumns.size(); ++i) {
        auto it = users.find(modRows[i]);
        if (it == users.end())
            return Reply{ErrorReply(msid, "No account has the id " + std::to_string(modRows[i]))};
        // The first administrator's name, e-mail and password are that account's own.
        if (it->first == 0 && m_user.id != 0)
            return Reply{ErrorReply(msid, "Only the account with id 0 changes its own row")};
        // For that row the name, e-mail, display name and password may change; its access, groups
        // and roles may not, even when its own user asks.
        if (it->first == 0 && modColumns[i] != 1 && modColumns[i] != 2 && modColumns[i] != 3 &&
            modColumns[i] != kPasswordColumn)
            return Reply{ErrorReply(msid, "The account with id 0 keeps its access and groups")};
        if (!ApplyUserCell(it->second, modColumns[i], modValues[i], error))
            return Reply{ErrorReply(msid, error)};
        // Only the edited fields are written: what changed in the account
        // since the table was read (a sign-in, another administrator's
        // edit) stands.
        static const uint32_t kFieldOfColumn[] = {0,           FieldName,   FieldEmail,  FieldDisplayName,
                                                  FieldAccess, FieldPassword, FieldGroups, FieldRoles};
        // ApplyUserCell has let through columns 1 to 7, and the test keeps the index inside the
        // table should it come to accept more. Column 2, for one, gives FieldEmail.
        const uint32_t field = modColumns[i] >= 1 && modColumns[i] <= 7 ? kFieldOfColumn[modColumns[i]] : 0;
        // The first edit of an account clears the set of fields its record came with, and later
        // ones add to it: editing columns 2 and 4 leaves FieldEmail and FieldAccess.
        if (!changed.count(it->first))
            it->second.fields = 0;
        it->second.fields |= field;
        changed.insert(it->first);
    }
    std::vector<int64_t> drop;
    for (int64_t id : remove) {
        if (id == 0)
            return Reply{ErrorReply(msid, "The account with id 0 is never deleted")};
        // An id that no account has any more is passed over without an error, so deleting an
        // account someone else just deleted still succeeds.
        if (users.count(id))
            drop.push_back(id);
    }
    // A row flagged for deletion still carries the changes typed into it
    // before: saving them would bring the account back.
    std::vector<UserRecord> save;
    for (int64_t id : changed)
        if (std::find(drop.begin(), drop.end(), id) == drop.end())
            save.push_back(users[id]);
    for (const std::vector<std::string>& row : add) {
        UserRecord user;
        user.created = int64_t(std::time(nullptr));
        // Column 0 is skipped and columns from 8 on are ignored, as the id and the times are the
        // server's own. The name is checked even when empty; other empty cells keep the new
        // record's defaults.
        for (size_t c = 1; c < std::min<size_t>(row.size(), 8); ++c)
            if ((c == 1 || !row[c].empty()) && !ApplyUserCell(user, int64_t(c), row[c], error))
                return Reply{ErrorReply(msid, error)};
        save.push_back(std::move(user));
    }
    // Changed, new and deleted accounts go to the store in one call, whose failure is the reply.
    if (!m_core.store().ChangeUsers(save, drop, error))
        return Reply{ErrorReply(msid, error)};
    Log::AccountsChanged(m_user.name, save, drop.size());
    // The signed-in account may have changed itself (its name, say).
    for (const UserRecord& user : save)
        if (user.id == m_user.id)
            m_user = user;
    return Reply{Acknowledgement("MUT", msid)};
}

} // namespace DataServer
