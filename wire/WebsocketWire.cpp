// websocketpp clients for the server connection: endpoint set-up, the TLS
// context (which fails closed), connecting, sending and stopping.
#include "wire/WebsocketWire.h"
#include "core/basics/Report.h"

#include "wire/ServerDeflate.h"

#include <boost/asio/ssl.hpp>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace ServerWire {

CompressHint& PendingCompressHint()
{
    thread_local CompressHint hint;
    return hint;
}

std::atomic<uint64_t>& IncomingLimit()
{
    // Each connection sets its own limit as it opens.
    static std::atomic<uint64_t> limit{0};
    return limit;
}

void TakePagesAtOnce(void* data, unsigned long bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    if (!data || bytes < (uintptr_t(4) << 20))
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

std::shared_ptr<InflateAccount>& NegotiatedAccount()
{
    thread_local std::shared_ptr<InflateAccount> account;
    return account;
}

std::shared_ptr<InflateAccount> TakeNegotiatedAccount() { return std::move(NegotiatedAccount()); }

namespace {

// How long a closing connection waits for the peer's close frame once the
// program itself ends it (Disconnect, or a fault on the network thread): a
// frame or two. A peer busy sending cannot hold the caller longer.
constexpr long kClosingWaitMs = 50;
// How long an opening connection waits for the server's handshake reply. A
// busy server (many clients uploading at once) can take longer than the
// library's five seconds to answer; a host that refuses fails at once anyway.
constexpr long kOpeningWaitMs = 30000;

using SslContext = boost::asio::ssl::context;

struct ImplBase {
    virtual ~ImplBase() = default;
    virtual void SetUp(Events events, std::ostream& log, std::function<std::string()> authorityFile,
                       std::function<std::string()> host) = 0;
    virtual void StartLoop() = 0;
    virtual Result Open(const std::string& uri, uint64_t maxIncoming) = 0;
    virtual bool Live() const = 0;
    virtual Result Send(const Outgoing& message, const std::function<bool(char*)>& fill) = 0;
    virtual Result Stop(uint16_t code, const std::string& reason) = 0;
};

Result From(const websocketpp::lib::error_code& ec) { return {ec ? ec.value() : 0, ec ? ec.message() : ""}; }

template <class Client>
class ImplT : public ImplBase {
public:
    void SetUp(Events events, std::ostream& log, std::function<std::string()> authorityFile,
               std::function<std::string()> host) override
    {
        using websocketpp::connection_hdl;
        m_events = std::move(events);
        m_client.init_asio();
        // Each handler hears only the connection opened last: one that
        // belongs to a connection ended before is no event of the current.
        m_client.set_open_handler([this](connection_hdl hdl) {
            if (!IsCurrent(hdl))
                return;
            m_ownClose.reset();
            m_open = true;
            m_events.open();
        });
        m_client.set_fail_handler([this](connection_hdl hdl) {
            if (!IsCurrent(hdl))
                return;
            websocketpp::lib::error_code ec;
            auto con = m_client.get_con_from_hdl(hdl, ec);
            m_events.fail(ec ? ec.message() : con->get_ec().message());
        });
        m_client.set_close_handler([this](connection_hdl hdl) {
            if (!IsCurrent(hdl))
                return;
            websocketpp::lib::error_code ec;
            auto con = m_client.get_con_from_hdl(hdl, ec);
            uint16_t code = ec ? 0 : con->get_local_close_code();
            std::string reason = ec ? "" : con->get_local_close_reason();
            // The transport failed a continuation frame marked compressed.
            if (!ec && con->get_ec() == websocketpp::processor::error::make_error_code(
                                            websocketpp::processor::error::invalid_rsv_bit)) {
                code = kProtocolError;
                reason = kReasonCompressedContinuation;
            }
            // A payload that did not read says which way it did not.
            if (code == kInvalidPayload && !m_ownClose)
                reason = reason == websocketpp::processor::error::make_error_code(
                                       websocketpp::processor::error::invalid_utf8)
                                       .message()
                             ? kReasonNotUtf8
                             : kReasonNotInflating;
            // A close the program started reports its own frame, also when
            // the peer's answer did not come within the short wait.
            if (m_ownClose) {
                code = m_ownClose->first;
                reason = m_ownClose->second;
                m_ownClose.reset();
            }
            m_open = false;
            m_events.close(code, websocketpp::close::status::get_string(code), reason);
        });
        m_client.set_message_handler([this](connection_hdl hdl, typename Client::message_ptr msg) {
            if (!IsCurrent(hdl) || m_events.message(msg->get_raw_payload()))
                return;
            websocketpp::lib::error_code ec;
            if (auto con = m_client.get_con_from_hdl(hdl, ec); !ec && con)
                EndConnection(con, kInvalidPayload, kReasonUnreadable);
        });
        if constexpr (std::is_same_v<Client, TlsClient>) {
            m_client.set_tls_init_handler([this, authorityFile, host](connection_hdl) -> std::shared_ptr<SslContext> {
                m_events.tlsInit();
                // Fails closed: a context that could not be given its options,
                // verification or authorities is not handed out, so the
                // connection fails instead of running unverified.
                try {
                    auto context = std::make_shared<SslContext>(SslContext::sslv23);
                    context->set_options(SslContext::default_workarounds | SslContext::no_sslv3);
                    context->set_verify_mode(boost::asio::ssl::verify_peer);
                    context->set_verify_callback(boost::asio::ssl::host_name_verification(host()));
                    context->load_verify_file(authorityFile());
                    return context;
                } catch (const std::exception& e) {
                    Report::Warning(e.what());
                    m_events.tlsRefused(e.what());
                    return nullptr;
                }
            });
        }
        m_client.clear_access_channels(websocketpp::log::alevel::frame_header |
                                       websocketpp::log::alevel::frame_payload);
        m_client.get_alog().set_ostream(&log);
        m_client.get_elog().set_ostream(&log);
    }

    void StartLoop() override
    {
        m_client.start_perpetual();
        m_thread = std::thread([this] { RunLoop(); });
    }

    Result Open(const std::string& uri, uint64_t maxIncoming) override
    {
        IncomingLimit().store(maxIncoming, std::memory_order_relaxed);
        websocketpp::lib::error_code ec;
        typename Client::connection_ptr con = m_client.get_connection(uri, ec);
        if (ec)
            return From(ec);
        SetHandle(con->get_handle());
        con->set_max_message_size(maxIncoming);
        con->set_open_handshake_timeout(kOpeningWaitMs);
        m_client.connect(con);
        return {};
    }

    bool Live() const override { return !Handle().expired(); }

    Result Send(const Outgoing& out, const std::function<bool(char*)>& fill) override
    {
        websocketpp::lib::error_code ec;
        auto con = m_client.get_con_from_hdl(Handle(), ec);
        if (ec || !con) {
            Result gone = ec ? From(ec) : Endpoint::BadConnection();
            gone.code = -1;
            return gone;
        }
        const auto opcode = static_cast<websocketpp::frame::opcode::value>(out.opcode);
        auto msg = con->get_message(opcode, out.size);
        std::string& payload = msg->get_raw_payload();
        payload.resize(out.size);
        if (!fill(payload.data()))
            return {Endpoint::kNotFilled, "the message could not be filled"};
        msg->set_fin(out.fin);
        msg->set_compressed(out.compressed);
        if (!out.compressed && opcode != websocketpp::frame::opcode::text) {
            // The layer would copy the payload into a second message to
            // mask it: masked and framed here in place, the message goes as
            // it is. A client's frames are always masked.
            websocketpp::frame::masking_key_type key;
            key.i = m_maskKeys();
            const websocketpp::frame::basic_header header(opcode, payload.size(), out.fin, true, false);
            const websocketpp::frame::extended_header extended(payload.size(), key.i);
            msg->set_header(websocketpp::frame::prepare_header(header, extended));
            auto* bytes = reinterpret_cast<uint8_t*>(payload.data());
            websocketpp::frame::word_mask_exact(bytes, bytes, payload.size(), key);
            msg->set_prepared(true);
            return From(con->send(msg));
        }
        // The layer prepares (and compresses) the message inside send(), on
        // this thread: the hint reaches the compressor there.
        ScopedCompressHint hint(out.threads, out.level);
        return From(con->send(msg));
    }

    Result Stop(uint16_t code, const std::string& reason) override
    {
        Result result;
        websocketpp::lib::error_code ec;
        auto con = m_client.get_con_from_hdl(Handle(), ec);
        if (!ec && con && m_thread.joinable()) {
            // The close runs on the network thread, which owns the
            // connection's state; the caller waits only for its start. The
            // keep-alive still holds, so the loop is there to run it.
            std::promise<Result> started;
            std::future<Result> outcome = started.get_future();
            boost::asio::post(m_client.get_io_service(), [this, con, code, reason, &started] {
                started.set_value(EndConnection(con, code, reason));
            });
            result = outcome.get();
        }
        m_client.stop_perpetual();
        if (m_thread.joinable())
            m_thread.join();
        m_client.reset();
        return result;
    }

    ~ImplT() override
    {
        if (m_thread.joinable()) {
            m_client.stop();
            m_thread.join();
        }
    }

private:
    websocketpp::connection_hdl Handle() const
    {
        std::lock_guard<std::mutex> lock(m_hdlMutex);
        return m_hdl;
    }
    bool IsCurrent(const websocketpp::connection_hdl& hdl) const
    {
        std::lock_guard<std::mutex> lock(m_hdlMutex);
        return !hdl.owner_before(m_hdl) && !m_hdl.owner_before(hdl);
    }
    void SetHandle(websocketpp::connection_hdl hdl)
    {
        std::lock_guard<std::mutex> lock(m_hdlMutex);
        m_hdl = std::move(hdl);
    }

    // Network thread: closes the connection, waiting a frame or two for the
    // peer's close frame; one still connecting is ended at once.
    Result EndConnection(const typename Client::connection_ptr& con, uint16_t code, const std::string& reason)
    {
        websocketpp::lib::error_code ec;
        if (con->get_state() == websocketpp::session::state::connecting) {
            // A transport connect that completed just before the end still
            // sends the handshake request after it, and would arm the wait
            // for the reply: the loop would then run kOpeningWaitMs more
            // before it could stop, holding the caller of Stop.
            con->set_open_handshake_timeout(0);
            con->terminate(ec);
            return {};
        }
        if (con->get_state() != websocketpp::session::state::open)
            return {};
        con->set_close_handshake_timeout(kClosingWaitMs);
        m_ownClose.emplace(code, reason);
        con->close(code, reason, ec);
        if (ec) {
            m_ownClose.reset();
            con->terminate(ec);
        }
        return From(ec);
    }

    // The event loop of the network thread. Nothing a handler throws leaves
    // the thread (which would end the program): the connection is closed
    // with the reason and the loop runs on.
    void RunLoop()
    {
        for (;;) {
            std::string fault;
            try {
                m_client.run();
                return;
            } catch (const std::exception& e) {
                fault = e.what();
            } catch (...) {
                fault = "unknown exception";
            }
            // The throw may have left the connection mid-read or mid-write,
            // so no closing handshake is attempted: the socket is dropped
            // and the close handler reports the fault. Often the unwinding
            // has already destroyed the connection (the handlers in flight
            // held the last references); then its end is reported here.
            try {
                m_events.fault(fault);
                const uint16_t code = websocketpp::close::status::internal_endpoint_error;
                websocketpp::lib::error_code ec;
                if (auto con = m_client.get_con_from_hdl(Handle(), ec); !ec && con) {
                    m_ownClose.emplace(code, fault);
                    con->terminate(websocketpp::error::make_error_code(websocketpp::error::general));
                } else if (m_open) {
                    m_open = false;
                    m_events.close(code, websocketpp::close::status::get_string(code), fault);
                } else {
                    m_events.fail(fault);
                }
            } catch (...) {
            }
        }
    }

    Client m_client;
    Events m_events;
    // The masking keys of the frames prepared here, each drawn from the
    // system's entropy as the layer draws its own: a key a peer could
    // predict from the keys before it would not mask.
    std::random_device m_maskKeys;
    // Network thread only: the close the program started, and whether the
    // connection is open (its close not yet reported).
    std::optional<std::pair<uint16_t, std::string>> m_ownClose;
    bool m_open = false;
    mutable std::mutex m_hdlMutex;
    websocketpp::connection_hdl m_hdl;
    std::thread m_thread;
};

} // namespace

struct Endpoint::Impl {
    std::unique_ptr<ImplBase> impl;
};

Endpoint::Endpoint(bool tls) : m_impl(std::make_unique<Impl>())
{
    if (tls)
        m_impl->impl = std::make_unique<ImplT<TlsClient>>();
    else
        m_impl->impl = std::make_unique<ImplT<PlainClient>>();
}

Endpoint::~Endpoint() = default;

void Endpoint::SetUp(Events events, std::ostream& log, std::function<std::string()> authorityFile,
                     std::function<std::string()> host)
{
    m_impl->impl->SetUp(std::move(events), log, std::move(authorityFile), std::move(host));
    m_setUp = true;
}

void Endpoint::StartLoop() { m_impl->impl->StartLoop(); }
Result Endpoint::Open(const std::string& uri, uint64_t maxIncoming) { return m_impl->impl->Open(uri, maxIncoming); }
bool Endpoint::Live() const { return m_impl->impl->Live(); }
Result Endpoint::Send(const Outgoing& message, const std::function<void(char*)>& fill)
{
    return m_impl->impl->Send(message, [&fill](char* payload) {
        fill(payload);
        return true;
    });
}
Result Endpoint::SendFilled(const Outgoing& message, const std::function<bool(char*)>& fill)
{
    return m_impl->impl->Send(message, fill);
}
Result Endpoint::Stop(uint16_t code, const std::string& reason) { return m_impl->impl->Stop(code, reason); }

Result Endpoint::BadConnection()
{
    const auto ec = websocketpp::error::make_error_code(websocketpp::error::bad_connection);
    return {ec.value(), ec.message()};
}

} // namespace ServerWire
