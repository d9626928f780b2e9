// The reason phrases of HTTP status numbers, from the websocket library's
// table. Kept apart: the library's headers compile as C++17 only.
#include "server/ServerSecrets.h"

#include <websocketpp/http/constants.hpp>

namespace ServerSecrets {

std::string ReasonPhrase(int32_t status)
{
    return websocketpp::http::status_code::get_string(static_cast<websocketpp::http::status_code::value>(status));
}

} // namespace ServerSecrets
