// The host rule for secrets and the user-table key text.
#include "wire/ServerSecrets.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <random>

#include "core/basics/chacha20.h"
#include "data/values/IO_Datetimes.h"

namespace ServerSecrets {

namespace {

std::string SecretsLower(std::string_view text)
{
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

bool SecretsMayTravel(bool secure, std::string_view host)
{
    if (secure)
        return true;
    std::string name = SecretsLower(host);
    // inet_pton takes no brackets, so "[::1]" becomes "::1" here. The size check keeps a lone "["
    // from being cut to a wrapped length.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    // Names are not resolved: one that merely points to a loopback address is refused too.
    return false;
}

std::string PlainConnectionRefusal(std::string_view host)
{
    return "The connection to " + std::string(host) +
           " is not encrypted: passwords are sent only over a secure (wss) connection or to this computer.";
}

std::string StampText(int64_t nanoseconds)
{
    IO_Datetimes::DateTime moment;
    moment.FromDatetime64_ns(nanoseconds);
    IO_Datetimes::DateTimeSpec spec;
    spec.Set(kStampFormat);
    return spec.DatetimeToString(moment);
}

bool StampNanoseconds(const std::string& text, int64_t& nanoseconds)
{
    IO_Datetimes::DatetimeParser parser;
    if (!parser.spec.Set(kStampFormat))
        return false;
    int count = 0;
    // The count must cover the whole text, so a stamp with trailing characters fails; nanoseconds
    // is written only after this check.
    if (!parser.ParseToDatetime(text.data(), text.size(), count) || size_t(count) != text.size())
        return false;
    parser.datetime.ToDatetime64_ns(nanoseconds);
    return true;
}

std::string KeyText(int32_t status, std::string_view stamp)
{
    return std::to_string(status) + " " + ReasonPhrase(status) + " " + std::string(stamp);
}

bool Crypt(int32_t status, const std::string& stamp, const void* in, void* out, uint64_t length)
{
    int64_t nonce = 0;
    if (!StampNanoseconds(stamp, nonce))
        return false;
    const std::string key = KeyText(status, stamp);
    // A fresh cipher for each call starts the keystream anew, so the same call with the same
    // status and stamp also deciphers.
    ChaCha20 cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));
    cipher.Crypt(static_cast<const unsigned char*>(in), static_cast<unsigned char*>(out), length);
    return true;
}

int32_t DrawStatus()
{
    static constexpr std::array<int32_t, 7> kCodes{200, 201, 202, 203, 204, 205, 206};
    // Each thread seeds its own generator once, so concurrent draws need no lock.
    thread_local std::mt19937 draw{std::random_device{}()};
    // The distribution includes both bounds, hence size() - 1.
    return kCodes[std::uniform_int_distribution<size_t>(0, kCodes.size() - 1)(draw)];
}

} // namespace ServerSecrets
