// The data graph's live tests talk to the tests' data server through a real
// client: connected, signed in and installed as the process's connection.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "support/Patience.h"
#include "data/values/ByteStream.h"
#include "client/ServerConnect.h"

namespace pipeline_test {

// Connects the client to the server on 127.0.0.1, waits for the greeting and
// installs it as SERVER. False when either fails.
inline ::testing::AssertionResult ConnectGraphClient(ServerConnect& client, uint16_t port)
{
    // The network thread may still be inside the callback when the wait
    // below ends, and it reads the callback on every later status: the
    // callback owns what it touches and stays installed, never replaced
    // while the connection runs.
    struct Greeting {
        std::promise<void> signedIn;
        std::once_flag once;
    };
    auto greeting = std::make_shared<Greeting>();
    std::future<void> signedIn = greeting->signedIn.get_future();
    client.StatCallback = [greeting](ByteStream&) {
        std::call_once(greeting->once, [&] { greeting->signedIn.set_value(); });
    };
    if (!client.Connect("127.0.0.1", port, false))
        return ::testing::AssertionFailure() << "no connection";
    const bool greeted = signedIn.wait_for(tarvo::test::kHangBound) == std::future_status::ready;
    if (!greeted)
        return ::testing::AssertionFailure() << "no greeting";
    SetSERVER(&client);
    return ::testing::AssertionSuccess();
}

} // namespace pipeline_test
