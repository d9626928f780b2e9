// Accounts of the data server: passwords kept only as salted scrypt hashes,
// random passwords and tokens, the administrator made on the first start,
// and the slowing of repeated failed sign-ins.
#pragma once

#include "dataserver/DataStore.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace DataServer {

// "scrypt$<log2 N>$<r>$<p>$<salt hex>$<hash hex>" of the password under a new
// random salt.
std::string HashPassword(const std::string& password);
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

// Counts failed sign-ins by user name and by address. After three failures
// in a row every further answer waits, doubling from one second to at most
// thirty; a success clears the count of its name and address.
class SignInThrottle {
public:
    std::chrono::milliseconds Failed(const std::string& name, const std::string& address);
    void Succeeded(const std::string& name, const std::string& address);
    // The wait of the next failure, for tests.
    std::chrono::milliseconds DelayAfter(int failures) const;

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_failures;
};

} // namespace DataServer
