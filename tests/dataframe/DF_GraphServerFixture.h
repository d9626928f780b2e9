// The data graph's live tests talk to the tests' data server through a real
// client: connected, signed in and installed as the process's connection.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "data/ByteStream.h"
#include "server/ServerConnect.h"

namespace pipeline_test {

// Connects the client to the server on 127.0.0.1, waits for the greeting and
// installs it as SERVER. False when either fails.
inline ::testing::AssertionResult ConnectGraphClient(ServerConnect& client, uint16_t port)
{
    std::promise<void> signedIn;
    std::once_flag once;
    client.StatCallback = [&](ByteStream&) { std::call_once(once, [&] { signedIn.set_value(); }); };
    if (!client.Connect("127.0.0.1", port, false))
        return ::testing::AssertionFailure() << "no connection";
    const bool greeted = signedIn.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    client.StatCallback = [](ByteStream&) {};
    if (!greeted)
        return ::testing::AssertionFailure() << "no greeting";
    SetSERVER(&client);
    return ::testing::AssertionSuccess();
}

} // namespace pipeline_test
