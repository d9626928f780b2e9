// A bare client of the data server (the program's websocket layer, one
// endpoint each), so that many can talk to one server from one process: the
// messages its network thread received, in order. Used by the server's tests
// and benchmarks.
#pragma once

#include "data/values/ByteStream.h"
#include "wire/WebsocketWire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::test {

class WireClient {
public:
    explicit WireClient(uint16_t port) : m_endpoint(false)
    {
        ServerWire::Events events;
        events.open = [] {};
        events.fail = [this](const std::string& why) {
            Note([&] {
                m_failed = true;
                m_failure = why;
            });
        };
        events.close = [this](uint16_t, const std::string&, const std::string&) { Note([&] { m_failed = true; }); };
        events.message = [this](std::string& payload) {
            Note([&] { m_received.push_back(std::move(payload)); });
            return true;
        };
        events.fault = [](const std::string&) {};
        events.tlsInit = [] {};
        events.tlsRefused = [](const std::string&) {};
        m_endpoint.SetUp(std::move(events), m_log, [] { return std::string(); }, [] { return std::string("127.0.0.1"); });
        m_endpoint.StartLoop();
        m_opened = !m_endpoint.Open("ws://127.0.0.1:" + std::to_string(port) + "/", 1ull << 30);
    }
    ~WireClient() { m_endpoint.Stop(1000, "done"); }

    // The n-th message (from 0), waiting for it.
    std::optional<ByteStream> Message(size_t n, std::chrono::seconds bound = std::chrono::seconds(120))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!Arrived(lock, n, bound))
            return std::nullopt;
        ByteStream stream;
        const std::string& payload = m_received[n];
        if (payload.compare(0, 3, "BS=") != 0 || !stream.LoadStream(payload.data() + 3, payload.size() - 3))
            return std::nullopt;
        return stream;
    }

    // The n-th message's bytes, waiting for it; then the client lets them go
    // (later messages keep their numbers). For a caller that needs the
    // bytes once, such as a benchmark reading large replies.
    std::optional<std::string> TakePayload(size_t n, std::chrono::seconds bound = std::chrono::seconds(120))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!Arrived(lock, n, bound))
            return std::nullopt;
        return std::move(m_received[n]);
    }

    bool Send(const ByteStream& stream)
    {
        ServerWire::Outgoing out;
        out.size = 3 + stream.GetStreamSize();
        return !m_endpoint.Send(out, [&](char* bytes) {
            bytes[0] = 'B';
            bytes[1] = 'S';
            bytes[2] = '=';
            stream.GetStream(bytes + 3);
        });
    }

    bool Opened() const { return m_opened; }
    // Whether the connection has ended (closed or failed), waiting up to bound for it.
    bool Ended(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_failed; });
    }
    // Why the connection could not be made, once it failed.
    std::string Failure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    bool Arrived(std::unique_lock<std::mutex>& lock, size_t n, std::chrono::seconds bound)
    {
        return m_changed.wait_for(lock, bound, [&] { return m_received.size() > n || m_failed; }) &&
               m_received.size() > n;
    }

    void Note(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::ostringstream m_log;
    ServerWire::Endpoint m_endpoint;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_received;
    bool m_failed = false;
    std::string m_failure;
    bool m_opened = false;
};

} // namespace tarvo::test
