// The reason phrases of HTTP status numbers, from the websocket library's
// table. Kept apart: the library's headers compile as C++17 only.
#include "wire/ServerSecrets.h"

#include <websocketpp/http/constants.hpp>

namespace ServerSecrets {

std::string ReasonPhrase(int32_t status)
{
    // The library's status type holds only the numbers up to its last
    // status: any other number (a peer may send any) is not made into one.
    const int32_t last = websocketpp::http::status_code::network_authentication_required;
    if (status < 0 || status > last)
        return "Unknown";
    return websocketpp::http::status_code::get_string(static_cast<websocketpp::http::status_code::value>(status));
}

} // namespace ServerSecrets
