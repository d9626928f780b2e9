// Replies the tests' data server gives to the upload and publish requests
// ("PDA", "UDF", "WDF", "ADF"): an acknowledgement carrying the request's
// message id, or "ERR" with a detail text. Each reply may also look at the
// request first (it runs on the server's thread).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/values/ByteStream.h"
#include "support/TestDataServer.h"

namespace tarvo::test {

inline std::string RequestMSID(const ByteStream& request)
{
    std::string msid;
    request.GetString("MSID", msid);
    return msid;
}

// Answers the request numbered refuse (from 0) with "ERR" and detail, the
// others with an acknowledgement.
inline TestDataServer::Reply RefuseNth(int refuse, std::string detail, std::function<void(const ByteStream&)> see = {})
{
    auto count = std::make_shared<int>(0);
    return [=](const ByteStream& request) -> std::optional<ByteStream> {
        if (see)
            see(request);
        ByteStream reply;
        if ((*count)++ == refuse) {
            reply.AddString("Func", "ERR");
            reply.AddString("MSID", RequestMSID(request));
            reply.AddString("Detail", detail);
            return reply;
        }
        std::string func;
        request.GetString("Func", func);
        reply.AddString("Func", func);
        reply.AddString("MSID", RequestMSID(request));
        return reply;
    };
}

// Acknowledges every request; see is called with each one first.
inline TestDataServer::Reply Acknowledge(std::function<void(const ByteStream&)> see = {})
{
    return RefuseNth(-1, "", std::move(see));
}

// Acknowledges the first `answered` requests and leaves the others
// unanswered, as a server that goes away in the middle of an upload; see is
// called with each one first.
inline TestDataServer::Reply AcknowledgeFirst(int answered, std::function<void(const ByteStream&)> see = {})
{
    auto count = std::make_shared<int>(0);
    auto acknowledge = Acknowledge(std::move(see));
    return [=](const ByteStream& request) -> std::optional<ByteStream> {
        std::optional<ByteStream> reply = acknowledge(request);
        if ((*count)++ >= answered)
            return std::nullopt;
        return reply;
    };
}

} // namespace tarvo::test
