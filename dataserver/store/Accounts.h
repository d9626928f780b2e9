// Accounts of the data server: passwords kept only as salted scrypt hashes,
// random passwords and tokens, the administrator made on the first start,
// and the slowing of repeated failed sign-ins.
#pragma once

#include "dataserver/store/DataStore.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace DataServer {

// "scrypt$<log2 N>$<r>$<p>$<salt hex>$<hash hex>" of the password under a new
// random salt.
std::string HashPassword(const std::string& password);
// The same at a chosen cost: 2^logN x r x 128 bytes, p passes; what
// VerifyPassword reads is 10..20, 1..32 and 1..16.
std::string HashPassword(const std::string& password, int logN, int r, int p);
// True when the password gives the hash; a hash that does not read is false.
bool VerifyPassword(const std::string& password, const std::string& hash);
// The hash of a random password, made once at the same cost as every stored
// one. A sign-in for a name without an account is checked against it, so its
// answer takes as long as a wrong password's and the time of the answer does
// not tell which names have accounts.
const std::string& DecoyHash();
// How many times a password has been worked through scrypt against a hash.
uint64_t PasswordChecks();
// The SHA-256 of a token in hex: cookies are kept only that way.
std::string TokenDigest(const std::string& token);
// Bytes as lower-case hex digits.
std::string Hex(const unsigned char* bytes, size_t length);
// Letters and digits from the system's random source.
std::string RandomText(size_t length);

// The file the first start writes the administrator's password into.
inline constexpr const char* kPasswordFile = "admin-password.txt";
inline constexpr const char* kAdministrator = "admin";
inline constexpr const char* kFirstGroup = "main";

// When the store has no account: makes "admin" (id 0, administrator, group
// "main") with a random password, writes the password to a file only its
// owner may read in the data folder and returns it. Returns "" when accounts
// exist already; false with a reason when something fails.
bool EnsureAdministrator(Store& store, const std::filesystem::path& folder, std::string& password,
                         std::string& error);

// Counts failed sign-ins by user name and by address, and says how long the
// answer to the next failure waits: past three failures of one name, or ten
// from one address, every further refusal waits, doubling from the first
// delay (one second unless the server is told otherwise) to at most thirty
// times it and never past thirty seconds. Counts decay (one failure is forgiven per minute), so no
// success, of this account or another, clears them: a guesser who holds an
// account of his own gains nothing by signing in with it. Names are counted
// cut to the longest a user name may be, and the counts kept in memory are
// bounded. Given a store that keeps them (several servers on one database),
// the counts live there and every server sees each one's failures.
class SignInThrottle {
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    explicit SignInThrottle(Store* shared = nullptr, std::chrono::milliseconds firstDelay = kFirstDelay)
        : m_shared(shared), m_firstDelay(firstDelay)
    {
    }
    std::chrono::milliseconds Failed(const std::string& name, const std::string& address);
    // The wait after this many failures of one name, and of one address.
    static std::chrono::milliseconds DelayAfter(int nameFailures, int addressFailures = 0,
                                                std::chrono::milliseconds firstDelay = kFirstDelay);
    // The keys a name and an address are counted under.
    static std::string NameKey(const std::string& name);
    static std::string AddressKey(const std::string& address);
    // Counts kept in this process.
    size_t Entries();
    // Seconds of the clock the counts decay by; tests move it.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

    static constexpr double kForgetSeconds = 60.0; // one failure forgiven per this long
    static constexpr size_t kMaxEntries = 100'000;

private:
    struct Count {
        double failures = 0;
        double at = 0;
    };
    double Now() const;
    double AddLocal(const std::string& key, double now);

    Store* m_shared;
    std::chrono::milliseconds m_firstDelay;
    std::function<double()> m_clock;
    std::mutex m_mutex;
    std::map<std::string, Count> m_counts;
};

} // namespace DataServer
