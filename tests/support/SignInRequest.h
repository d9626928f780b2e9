// A "STAT" sign-in as the program's Login page sends it: user name and
// password enciphered with ChaCha20 keyed by the greeting's "W" + "T" (the
// stamp's nanoseconds as nonce), one cipher run over both, "H" 101. Written
// apart from the server's decipher, so the two check each other.
#pragma once

#include "core/basics/chacha20.h"
#include "data/values/ByteStream.h"
#include "wire/ServerSecrets.h"

#include <string>

namespace tarvo::test {

inline ByteStream SignInRequest(const std::string& loginText, const std::string& loginStamp, std::string user,
                                std::string password, const std::string& msid)
{
    const std::string material = loginText + loginStamp;
    int64_t nonce = 0;
    ServerSecrets::StampNanoseconds(loginStamp, nonce);
    ChaCha20 cipher(reinterpret_cast<const unsigned char*>(material.data()), material.size());
    cipher.SetIV(static_cast<unsigned long>(nonce));
    for (std::string* text : {&user, &password}) {
        auto* bytes = reinterpret_cast<unsigned char*>(text->data());
        cipher.Crypt(bytes, bytes, text->size());
    }
    ByteStream request;
    request.AddString("Func", "STAT");
    if (!msid.empty())
        request.AddString("MSID", msid);
    request.AddUInt8("H", 101);
    request.AddBuffer("U", user.data(), user.size());
    request.AddBuffer("P", password.data(), password.size());
    return request;
}

} // namespace tarvo::test
