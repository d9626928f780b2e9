// A data server core behind a listener on a free loopback port, serving on
// a thread of its own until it goes, and a wire client's sign-in to it: what
// the data server's benchmarks over the network share.
#pragma once

#include "data/values/ByteStream.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/RequestHandler.h"
#include "support/SignInRequest.h"
#include "support/WireClient.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bench_support {

struct BenchListening {
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    bool started = false;
    std::string error;

    // settings.port 0 takes a free port.
    BenchListening(DataServer::ServerCore& core, const DataServer::ListenerSettings& settings)
        : listener(std::make_unique<DataServer::Listener>(core, settings))
    {
        started = listener->Start(error);
        if (started)
            serving = std::thread([this] { listener->Run(false); });
    }
    ~BenchListening()
    {
        if (!started)
            return;
        listener->Stop();
        serving.join();
    }
    BenchListening(const BenchListening&) = delete;
    BenchListening& operator=(const BenchListening&) = delete;
    uint16_t Port() const { return listener->Port(); }
};

// Whether a reply's payload answers func to the request msid.
inline bool BenchAnswers(const std::optional<std::string>& payload, const std::string& func, const std::string& msid)
{
    ByteStream reply(true);
    std::string got, id;
    return payload && payload->compare(0, 3, "BS=") == 0 &&
           reply.LoadStream(payload->data() + 3, payload->size() - 3) && reply.GetString("Func", got) &&
           got == func && reply.GetString("MSID", id) && id == msid;
}

// Waits for the greeting (message 0) and signs in as user: true once the
// sign-in is answered (message 1); the requests' replies come from 2 on.
inline bool BenchSignIn(tarvo::test::WireClient& wire, const std::string& user, const std::string& password,
                        const std::string& msid)
{
    std::optional<ByteStream> greeting = wire.Message(0);
    std::string text, stamp;
    if (!wire.Opened() || !greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp))
        return false;
    return wire.Send(tarvo::test::SignInRequest(text, stamp, user, password, msid)) &&
           BenchAnswers(wire.TakePayload(1), "STAT", msid);
}

} // namespace bench_support
