// Password hashing with OpenSSL's scrypt and the first administrator.
#include "dataserver/store/Accounts.h"
#include "dataserver/store/DataStore.h"

#include "core/basics/StringLib.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace DataServer {

namespace {

// 2^15 x 8 x 128 bytes = 32 MiB and some tens of milliseconds per hash.
constexpr int kLogN = 15;
constexpr int kR = 8;
constexpr int kP = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

// Reads pairs of digits, so "0aff" gives the bytes 10 and 255. An odd length or a character that
// is no hex digit fails, perhaps with out partly filled; an empty text succeeds with no bytes.
bool FromHex(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = SLib::HexDigit(text[i]), lo = SLib::HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

bool Scrypt(const std::string& password, const unsigned char* salt, size_t saltLength, int logN, int r, int p,
            unsigned char* out, size_t outLength)
{
    const uint64_t n = uint64_t(1) << logN;
    // OpenSSL refuses to run scrypt past the memory limit it is given, and its default limit is
    // too small for these costs. The limit is therefore worked out from them with 1 MiB to spare:
    // for 15, 8 and 1 it is 1024 x 32771 + 1048576 = 34606080 bytes.
    const uint64_t memory = 128ull * uint64_t(r) * (n + uint64_t(p) + 2) + (1u << 20);
    return EVP_PBE_scrypt(password.data(), password.size(), salt, saltLength, n, uint64_t(r), uint64_t(p), memory,
                          out, outLength) == 1;
}

// The costs a stored hash may name: a hash asking for more is refused
// rather than worked through.
bool KnownCost(int logN, int r, int p)
{
    // The range of logN also keeps the shift in Scrypt within 64 bits.
    return logN >= 10 && logN <= 20 && r >= 1 && r <= 32 && p >= 1 && p <= 16;
}

// Starts with one empty field, so the result has one more field than there are separators: "a$$b"
// gives "a", "" and "b".
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '$')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Counts the scrypt runs VerifyPassword starts; a stored text refused before that is not counted.
std::atomic<uint64_t> g_passwordChecks{0};

} // namespace

std::string Hex(const unsigned char* bytes, size_t length)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string RandomText(size_t length)
{
    // Leaves out I, O, l, 0 and 1, which are easily misread when a password is copied by hand.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    const size_t size = sizeof alphabet - 1;
    std::string out;
    while (out.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("the system's random source failed");
        // The alphabet has 57 characters and 256 % 57 is 28, so bytes 0 to 227 are taken, four
        // full rounds of the alphabet, and 228 to 255 are drawn again.
        if (byte < 256 - 256 % size) // no bias towards the first letters
            out += alphabet[byte % size];
    }
    return out;
}

std::string HashPassword(const std::string& password)
{
    return HashPassword(password, kLogN, kR, kP);
}

std::string HashPassword(const std::string& password, int logN, int r, int p)
{
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    if (!KnownCost(logN, r, p) || RAND_bytes(salt, sizeof salt) != 1 ||
        !Scrypt(password, salt, sizeof salt, logN, r, p, hash, sizeof hash))
        throw std::runtime_error("the password could not be hashed");
    // The costs and salt travel with the hash, so hashes made with other costs still verify after
    // the defaults change. VerifyPassword splits this text into exactly six fields.
    return "scrypt$" + std::to_string(logN) + "$" + std::to_string(r) + "$" + std::to_string(p) + "$" +
           Hex(salt, sizeof salt) + "$" + Hex(hash, sizeof hash);
}

bool VerifyPassword(const std::string& password, const std::string& stored)
{
    const std::vector<std::string> f = Fields(stored);
    if (f.size() != 6 || f[0] != "scrypt")
        return false;
    int logN = 0, r = 0, p = 0;
    // stoi throws on a field that does not start with a number or does not fit an int; such a hash
    // matches no password.
    try {
        logN = std::stoi(f[1]);
        r = std::stoi(f[2]);
        p = std::stoi(f[3]);
    } catch (...) {
        return false;
    }
    std::vector<unsigned char> salt, hash;
    // Everything is checked before any costly work. An empty hash has to be refused here, since
    // comparing zero bytes would find every password equal.
    if (!KnownCost(logN, r, p) || !FromHex(f[4], salt) || !FromHex(f[5], hash) || hash.empty() || hash.size() > 64)
        return false;
    // As many bytes are derived as the stored hash holds, so a hash of another length, up to 64
    // bytes, can be checked too.
    std::vector<unsigned char> computed(hash.size());
    ++g_passwordChecks;
    if (!Scrypt(password, salt.data(), salt.size(), logN, r, p, computed.data(), computed.size()))
        return false;
    // Takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(computed.data(), hash.data(), hash.size()) == 0;
}

const std::string& DecoyHash()
{
    // Made once, at the first call, from a random password that is not kept. It carries the
    // default costs, so checking against it takes as long as checking a hash made with them.
    static const std::string decoy = HashPassword(RandomText(24));
    return decoy;
}

uint64_t PasswordChecks() { return g_passwordChecks.load(); }

// SHA-256 as 64 hex digits. There is no salt, so the same token gives the same text each time and
// can be looked up by it.
std::string TokenDigest(const std::string& token)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

// True with an empty password means there was nothing to do here: accounts already exist, or
// another server added the first one meanwhile. The password is handed back only when this call
// made the account and its file is in place.
bool EnsureAdministrator(Store& store, const std::filesystem::path& folder, std::string& password,
                         std::string& error)
{
    password.clear();
    if (!store.Users().empty())
        return true;
    if (!store.AddGroup(kFirstGroup, error))
        return false;
    const std::string chosen = RandomText(20);
    UserRecord admin;
    admin.id = 0;
    admin.name = kAdministrator;
    admin.displayName = "Administrator";
    admin.access = Access::Admin;
    admin.passwordHash = HashPassword(chosen);
    admin.groups = {kFirstGroup};
    admin.created = int64_t(std::time(nullptr));
    // The file first, under a name of its own: an account whose password
    // nobody can read is no use, and a password whose account another
    // server made first must not be left to be read.
    const std::filesystem::path file = folder / kPasswordFile;
    const std::filesystem::path pending = folder / (std::string(kPasswordFile) + "." + RandomText(8));
    // O_EXCL fails if the name already exists and O_NOFOLLOW refuses a symbolic link, so the
    // password goes only into a file created here, readable by its owner alone from the start.
    const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Cannot write " + file.string();
        return false;
    }
    ::fchmod(fd, 0600);
    const std::string text = "user: " + std::string(kAdministrator) + "\npassword: " + chosen + "\n";
    // A short write counts as a failure. The fsync puts the password on disk before the account
    // that needs it is stored.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(pending, ec);
        error = "Cannot write " + file.string();
        return false;
    }
    bool added = false;
    const bool stored = store.AddFirstAccount(admin, added, error);
    // When another server was first, stored is true and added false: this password belongs to no
    // account, so its file goes and the call still succeeds.
    if (!stored || !added) {
        std::filesystem::remove(pending, ec);
        return stored;
    }
    std::filesystem::rename(pending, file, ec);
    if (ec) {
        std::filesystem::remove(pending, ec);
        error = "Cannot write " + file.string();
        return false;
    }
    password = chosen;
    return true;
}

namespace {

// No wait up to free failures, then first, doubled with each further failure and capped at 30
// times first or 30 seconds, whichever is less. With free 3 and first 1 s, failures 4 to 8 wait 1,
// 2, 4, 8 and 16 s, and the ninth would wait 32 s but gets 30. Holding the doublings at 5 also
// keeps the shift small for any count.
std::chrono::milliseconds Doubling(int failures, int free, std::chrono::milliseconds first)
{
    if (failures <= free)
        return std::chrono::milliseconds(0);
    const int doublings = std::min(failures - free - 1, 5);
    return std::min({first * (1 << doublings), first * 30, std::chrono::milliseconds(30'000)});
}

// The fourth failure of a name is the first to cost a wait; for an address it is the eleventh.
constexpr int kFreeNameFailures = 3;
constexpr int kFreeAddressFailures = 10;
constexpr size_t kLongestName = 128; // see ValidUserName

} // namespace

std::chrono::milliseconds SignInThrottle::DelayAfter(int nameFailures, int addressFailures,
                                                    std::chrono::milliseconds firstDelay)
{
    // The longer wait counts, not the sum: with a first delay of 1 s, 5 failures of the name and
    // 11 of the address give 2 s and 1 s, so 2 s.
    return std::max(Doubling(nameFailures, kFreeNameFailures, firstDelay),
                    Doubling(addressFailures, kFreeAddressFailures, firstDelay));
}

std::string SignInThrottle::NameKey(const std::string& name)
{
    // A name past the longest an account may have names none: counted as
    // its first bytes, so a megabyte name costs no more than a real one.
    std::string lower = LowerAscii(name.substr(0, kLongestName));
    // Lower case makes "Bob" and "bob" share one count. The prefix keeps names apart from
    // addresses, which sit in the same map.
    return "u:" + lower;
}

std::string SignInThrottle::AddressKey(const std::string& address) { return "a:" + address.substr(0, 64); }

double SignInThrottle::Now() const
{
    // A clock that was set replaces the steady one, which changes to the system's time do not
    // move.
    if (m_clock)
        return m_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The caller must hold m_mutex. Counts fade steadily, one failure per kForgetSeconds: a count of 3
// touched again after one and a half such spans has faded to 1.5 and becomes 2.5.
double SignInThrottle::AddLocal(const std::string& key, double now)
{
    const auto decayed = [now](const Count& count) {
        return std::max(0.0, count.failures - (now - count.at) / kForgetSeconds);
    };
    auto it = m_counts.find(key);
    // Only a new key can make the map grow, so a key already counted never sets off the clearing.
    if (it == m_counts.end() && m_counts.size() >= kMaxEntries) {
        // Full: the forgotten go first, then the oldest half.
        for (auto entry = m_counts.begin(); entry != m_counts.end();)
            entry = decayed(entry->second) <= 0 ? m_counts.erase(entry) : std::next(entry);
        if (m_counts.size() >= kMaxEntries) {
            std::vector<double> times;
            times.reserve(m_counts.size());
            for (const auto& [name, count] : m_counts)
                times.push_back(count.at);
            std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
            // Entries as old as the median go too, so at least one is removed even when all the
            // times are equal, and the new key has room.
            const double median = times[times.size() / 2];
            for (auto entry = m_counts.begin(); entry != m_counts.end();)
                entry = entry->second.at <= median ? m_counts.erase(entry) : std::next(entry);
        }
    }
    Count& count = m_counts[key];
    // The decay reads the old time, so the count has to be worked out before the time is set to
    // now.
    count.failures = decayed(count) + 1;
    count.at = now;
    return count.failures;
}

std::chrono::milliseconds SignInThrottle::Failed(const std::string& name, const std::string& address)
{
    const std::vector<std::string> keys = {NameKey(name), AddressKey(address)};
    std::vector<double> counts;
    // The shared counts come first. The local ones step in when there is no shared store, when it
    // fails or when it does not answer with one count per key; they hold only the failures counted
    // here at such times.
    if (!m_shared || !m_shared->CountSignInFailures(keys, kForgetSeconds, counts) || counts.size() != 2) {
        const double now = Now();
        std::lock_guard<std::mutex> lock(m_mutex);
        counts = {AddLocal(keys[0], now), AddLocal(keys[1], now)};
    }
    // A fraction decayed off is a failure not yet forgiven.
    return DelayAfter(int(std::ceil(counts[0] - 1e-9)), int(std::ceil(counts[1] - 1e-9)), m_firstDelay);
}

size_t SignInThrottle::Entries()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts.size();
}

} // namespace DataServer
