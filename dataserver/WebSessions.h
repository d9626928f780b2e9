// Signed-in sessions of accounts, in a table of their own: many per account
// (a sign-in on a second computer or in a browser never ends the first), each
// kept only as the digest of its token, with an expiry and a sign-out.
#pragma once

#include "dataserver/DataStore.h"

#include <cstdint>
#include <string>

namespace DataServer {

inline constexpr int64_t kBrowserSessionSeconds = int64_t(7) * 24 * 3600;
inline constexpr int64_t kProgramSessionSeconds = int64_t(30) * 24 * 3600;

// A new session of that kind ('B' browser, 'P' program) for the account: its
// token, or "" with a reason.
std::string OpenSession(Store& store, const UserRecord& user, char kind, std::string& error);
// The account of a live session token of that kind: found, not expired, and
// the account still there under the same id.
bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user);
void CloseSession(Store& store, const std::string& token);
// The program's stored cookie for an e-mail address: one of its sessions, or
// the single cookie an older server kept in the account, which stays valid.
bool ProgramCookieUser(Store& store, const std::string& email, const std::string& cookie, UserRecord& user);

} // namespace DataServer
