// The websocket client configurations of the server connection: websocketpp
// on Boost.Asio, plain and TLS, with a permessage-deflate extension that can
// compress a message in parallel segments. Heavy: include only where the
// websocket layer itself is used.
#pragma once

#include "server/zThread.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>
#include <websocketpp/extensions/permessage_deflate/enabled.hpp>

#include <string>

namespace ServerWire {

// What the sender wants for the messages it sends on this thread: the
// websocket layer prepares (and compresses) a message inside send(), on the
// sender's thread, and its extension cannot see the message itself.
struct CompressHint {
    int threads = 1;
    int level = 6;
};
CompressHint& PendingCompressHint();

// Sets the hint for the sends of one scope, then puts the default back.
class ScopedCompressHint {
public:
    ScopedCompressHint(int threads, int level) { PendingCompressHint() = {threads, level}; }
    ~ScopedCompressHint() { PendingCompressHint() = {}; }
    ScopedCompressHint(const ScopedCompressHint&) = delete;
    ScopedCompressHint& operator=(const ScopedCompressHint&) = delete;
};

// The stock permessage-deflate extension with a segmented path: given two or
// more threads, a message is cut into independently deflated segments that
// are joined into one stream (see zThread).
template <class Config>
class SegmentedDeflate : public websocketpp::extensions::permessage_deflate::enabled<Config> {
    using Base = websocketpp::extensions::permessage_deflate::enabled<Config>;

public:
    websocketpp::lib::error_code init(bool isServer)
    {
        websocketpp::lib::error_code ec = Base::init(isServer);
        m_initialized = !ec;
        m_isServer = isServer;
        return ec;
    }

    websocketpp::err_str_pair negotiate(websocketpp::http::attribute_list const& attributes)
    {
        m_serverResets = attributes.find("server_no_context_takeover") != attributes.end();
        m_clientResets = attributes.find("client_no_context_takeover") != attributes.end();
        return Base::negotiate(attributes);
    }

    // The websocket layer's call: the thread count and level of the hint.
    websocketpp::lib::error_code compress(std::string const& in, std::string& out)
    {
        const CompressHint hint = PendingCompressHint();
        return compress(in, out, hint.threads, hint.level);
    }

    websocketpp::lib::error_code compress(std::string const& in, std::string& out, int threads, int level)
    {
        namespace pmd = websocketpp::extensions::permessage_deflate;
        if (!m_initialized)
            return pmd::error::make_error_code(pmd::error::uninitialized);
        if (in.empty()) {
            static const char kEmpty[6] = {0x02, 0x00, 0x00, 0x00, char(0xFF), char(0xFF)};
            out.append(kEmpty, 6);
            return {};
        }
        // Segments never refer back into older messages, but the stock
        // stream may when the peer keeps its window across messages; then
        // the peer's window would hold bytes the stock stream never saw.
        const bool resets = m_isServer ? m_serverResets : m_clientResets;
        if (threads < 2 || !resets)
            return Base::compress(in, out);

        const int jobs = in.size() < 2000 ? 1 : threads;
        const auto* data = reinterpret_cast<const unsigned char*>(in.data());
        m_segments.DivideJobs(static_cast<long>(in.size()), jobs, level);
        if (!m_segments.CompressSegments(data))
            return Base::compress(in, out);
        const size_t start = out.size();
        unsigned long size = m_segments.ComputeMergeRawSize();
        out.resize(start + size);
        if (!m_segments.MergeBuffersRaw(reinterpret_cast<unsigned char*>(out.data() + start), size)) {
            out.resize(start);
            return Base::compress(in, out);
        }
        out.resize(start + size);
        return {};
    }

    zThread m_segments;

private:
    bool m_initialized = false;
    bool m_isServer = false;
    bool m_serverResets = false;
    bool m_clientResets = false;
};

struct DeflateSettings {};

struct ClientConfig : websocketpp::config::asio_client {
    typedef SegmentedDeflate<DeflateSettings> permessage_deflate_type;
};

struct ClientTlsConfig : websocketpp::config::asio_tls_client {
    typedef SegmentedDeflate<DeflateSettings> permessage_deflate_type;
};

using PlainClient = websocketpp::client<ClientConfig>;
using TlsClient = websocketpp::client<ClientTlsConfig>;

} // namespace ServerWire
