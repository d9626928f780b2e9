// Where secrets may travel, and the key of the user-table records that carry
// them. A password, cookie or key is sent only over TLS or to a loopback
// host; the sign-in pages and the user-table pane ask SecretsMayTravel first.
//
// The user table's key material ("M" of the table reply) and its upload ("C"
// of "MUT") are enciphered with ChaCha20 keyed by text built from the
// message's own status number "S" and time stamp "T" (KeyText); the nonce is
// the stamp as nanoseconds since 1970. Since both inputs travel beside the
// enciphered record, the cipher hides nothing from someone who reads the
// connection: the host rule, not the cipher, keeps the secrets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ServerSecrets {

// True over TLS to any host, and over a plain connection only to a loopback
// host: an IPv4 address in 127.0.0.0/8, "::1" (bracketed or not, or as an
// IPv4-mapped 127 address) or "localhost" in any case. A name that merely
// starts with a loopback address or with "localhost" is not loopback.
bool SecretsMayTravel(bool secure, std::string_view host);
// What the program says when it keeps a secret back from a plain connection.
std::string PlainConnectionRefusal(std::string_view host);

// The layout of "T": year, month, day, 24-hour time and nine fraction digits.
inline constexpr const char* kStampFormat = "yyyy-mm-dd HH:mm:ss.nss";
// A moment (nanoseconds since 1970, UTC) as "T" text; and back, false when
// the text does not match the layout.
std::string StampText(int64_t nanoseconds);
bool StampNanoseconds(const std::string& text, int64_t& nanoseconds);

// The standard HTTP reason phrase of a status number, as the websocket
// library's table gives it; "Unknown" for numbers the table lacks.
std::string ReasonPhrase(int32_t status);
// The key text of a status number and a stamp: the number in decimal, one
// space, the number's standard HTTP reason phrase as the websocket library
// gives it ("Unknown" for numbers it does not know), one space, the stamp
// text as it stands. "201 Created 2026-12-18 02:10:00.123456789".
std::string KeyText(int32_t status, std::string_view stamp);
// ChaCha20 under KeyText(status, stamp) with the stamp's nanoseconds as the
// nonce; in and out may be the same buffer. False, out untouched, when the
// stamp does not read.
bool Crypt(int32_t status, const std::string& stamp, const void* in, void* out, uint64_t length);
// The status numbers an upload draws from.
int32_t DrawStatus();

} // namespace ServerSecrets
