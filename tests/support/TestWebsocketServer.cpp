// The tests' websocket server: one websocketpp server (plain or TLS) on its
// own thread, and the certificates of the test run made with OpenSSL's API.
#include "support/TestWebsocketServer.h"

#include "support/Patience.h"
#include "support/TestEnv.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/extensions/permessage_deflate/enabled.hpp>
#include <websocketpp/server.hpp>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvo::test {

// ---- Certificates -------------------------------------------------------------------

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr NewKey()
{
    KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key)
        throw std::runtime_error("test key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for the subject's key, signed by the issuer (self-signed when
// issuer is null).
CertPtr NewCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial,
                       bool authority)
{
    CertPtr cert(X509_new(), &X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tarvo tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (authority) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost");
    }
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        throw std::runtime_error("test certificate signing failed");
    return cert;
}

void WritePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    const bool ok = cert ? PEM_write_X509(file, cert) == 1
                         : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

TestCertificates MakeCertificates()
{
    const std::filesystem::path folder = ScratchDir("certificates");
    KeyPtr authorityKey = NewKey();
    CertPtr authority = NewCertificate("Tarvo Test Authority", authorityKey.get(), nullptr, nullptr, 1, true);
    KeyPtr otherKey = NewKey();
    CertPtr other = NewCertificate("Unrelated Authority", otherKey.get(), nullptr, nullptr, 2, true);
    KeyPtr serverKey = NewKey();
    CertPtr server = NewCertificate("localhost", serverKey.get(), authority.get(), authorityKey.get(), 3, false);

    TestCertificates files;
    files.authorityFile = (folder / "authority.pem").string();
    files.otherAuthorityFile = (folder / "other-authority.pem").string();
    files.certificateFile = (folder / "server.pem").string();
    files.keyFile = (folder / "server-key.pem").string();
    WritePem(files.authorityFile, authority.get(), nullptr);
    WritePem(files.otherAuthorityFile, other.get(), nullptr);
    WritePem(files.certificateFile, server.get(), nullptr);
    WritePem(files.keyFile, nullptr, serverKey.get());
    return files;
}

} // namespace

const TestCertificates& RunCertificates()
{
    static const TestCertificates files = MakeCertificates();
    return files;
}

// ---- The websocket engine -----------------------------------------------------------

namespace {

struct DeflateSettings {};

struct PlainServerConfig : websocketpp::config::asio {
    typedef websocketpp::extensions::permessage_deflate::enabled<DeflateSettings> permessage_deflate_type;
};
struct TlsServerConfig : websocketpp::config::asio_tls {
    typedef websocketpp::extensions::permessage_deflate::enabled<DeflateSettings> permessage_deflate_type;
};

struct EngineBase {
    virtual ~EngineBase() = default;
    virtual uint16_t Port() const = 0;
    virtual void Send(const std::string& payload, bool binary) = 0;
    virtual void CloseAll(uint16_t code, const std::string& reason) = 0;
    virtual void SendRaw(const std::string& bytes) = 0;
};

template <class Config>
class EngineT : public EngineBase {
public:
    using Server = websocketpp::server<Config>;
    using Handles = std::set<websocketpp::connection_hdl, std::owner_less<websocketpp::connection_hdl>>;

    explicit EngineT(TestWebsocketServer::Handlers handlers) : m_handlers(std::move(handlers))
    {
        m_server.clear_access_channels(websocketpp::log::alevel::all);
        m_server.clear_error_channels(websocketpp::log::elevel::all);
        m_server.init_asio();
        m_server.set_reuse_addr(true);
        m_server.set_max_message_size(4'000'000'000ull);
        if constexpr (std::is_same_v<Config, TlsServerConfig>) {
            m_server.set_tls_init_handler([](websocketpp::connection_hdl) {
                namespace ssl = boost::asio::ssl;
                auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
                const TestCertificates& files = RunCertificates();
                context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv3);
                context->use_certificate_chain_file(files.certificateFile);
                context->use_private_key_file(files.keyFile, ssl::context::pem);
                return context;
            });
        }
        m_server.set_open_handler([this](websocketpp::connection_hdl hdl) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_handles.insert(hdl);
            }
            if (std::optional<std::string> greeting = m_handlers.open()) {
                websocketpp::lib::error_code ec;
                m_server.send(hdl, *greeting, websocketpp::frame::opcode::binary, ec);
            }
        });
        m_server.set_close_handler([this](websocketpp::connection_hdl hdl) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_handles.erase(hdl);
            }
            m_closed.notify_all();
            m_handlers.close();
        });
        m_server.set_message_handler([this](websocketpp::connection_hdl hdl, typename Server::message_ptr msg) {
            const bool binary = msg->get_opcode() == websocketpp::frame::opcode::binary;
            if (std::optional<std::string> reply = m_handlers.message(msg->get_payload(), binary, msg->get_compressed())) {
                websocketpp::lib::error_code ec;
                m_server.send(hdl, *reply, websocketpp::frame::opcode::binary, ec);
            }
        });

        boost::asio::ip::tcp::endpoint loopback(boost::asio::ip::make_address("127.0.0.1"), 0);
        m_server.listen(loopback);
        boost::system::error_code ec;
        m_port = m_server.get_local_endpoint(ec).port();
        m_server.start_accept();
        m_thread = std::thread([this] { m_server.run(); });
    }

    ~EngineT() override
    {
        // The acceptor belongs to the event loop's thread: an accept that
        // completes there starts the next one, so it is closed there too,
        // never from this thread while that one may be using it.
        auto stopped = std::make_shared<std::promise<void>>();
        std::future<void> listening = stopped->get_future();
        boost::asio::post(m_server.get_io_service(), [this, stopped] {
            websocketpp::lib::error_code ec;
            m_server.stop_listening(ec);
            stopped->set_value();
        });
        listening.wait_for(kHangBound);
        CloseAll(websocketpp::close::status::going_away, "Server stopping");
        // Bounded: the closing handshakes end, or the event loop is stopped.
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_closed.wait_for(lock, std::chrono::seconds(3), [this] { return m_handles.empty(); });
        }
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    uint16_t Port() const override { return m_port; }

    void Send(const std::string& payload, bool binary) override
    {
        for (const websocketpp::connection_hdl& hdl : Copy()) {
            websocketpp::lib::error_code ec;
            m_server.send(hdl, payload, binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text,
                          ec);
        }
    }

    void CloseAll(uint16_t code, const std::string& reason) override
    {
        for (const websocketpp::connection_hdl& hdl : Copy()) {
            websocketpp::lib::error_code ec;
            m_server.close(hdl, code, reason, ec);
        }
    }

    void SendRaw(const std::string& bytes) override
    {
        auto data = std::make_shared<std::string>(bytes);
        for (const websocketpp::connection_hdl& hdl : Copy()) {
            auto written = std::make_shared<std::promise<void>>();
            std::future<void> done = written->get_future();
            boost::asio::post(m_server.get_io_service(), [this, hdl, data, written] {
                websocketpp::lib::error_code ec;
                auto con = m_server.get_con_from_hdl(hdl, ec);
                if (ec || !con) {
                    written->set_value();
                    return;
                }
                boost::asio::async_write(con->get_socket(), boost::asio::buffer(*data),
                                         [con, data, written](const boost::system::error_code&, size_t) {
                                             written->set_value();
                                         });
            });
            done.wait_for(kHangBound);
        }
    }

private:
    std::vector<websocketpp::connection_hdl> Copy()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_handles.begin(), m_handles.end()};
    }

    TestWebsocketServer::Handlers m_handlers;
    Server m_server;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_closed;
    Handles m_handles;
};

} // namespace

struct TestWebsocketServer::Impl {
    std::unique_ptr<EngineBase> engine;
};

TestWebsocketServer::TestWebsocketServer(bool tls, Handlers handlers) : m_impl(std::make_unique<Impl>())
{
    if (tls)
        m_impl->engine = std::make_unique<EngineT<TlsServerConfig>>(std::move(handlers));
    else
        m_impl->engine = std::make_unique<EngineT<PlainServerConfig>>(std::move(handlers));
}

TestWebsocketServer::~TestWebsocketServer() = default;

uint16_t TestWebsocketServer::Port() const { return m_impl->engine->Port(); }
void TestWebsocketServer::Send(const std::string& payload, bool binary) { m_impl->engine->Send(payload, binary); }
void TestWebsocketServer::CloseAll(uint16_t code, const std::string& reason) { m_impl->engine->CloseAll(code, reason); }
void TestWebsocketServer::SendRaw(const std::string& bytes) { m_impl->engine->SendRaw(bytes); }

std::string RawFrame(int opcode, bool fin, bool compressed, const std::string& payload, int64_t declaredSize)
{
    const uint64_t size = declaredSize < 0 ? payload.size() : static_cast<uint64_t>(declaredSize);
    std::string frame;
    frame += static_cast<char>((fin ? 0x80 : 0) | (compressed ? 0x40 : 0) | (opcode & 0x0F));
    if (size < 126) {
        frame += static_cast<char>(size);
    } else if (size <= 0xFFFF) {
        frame += static_cast<char>(126);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size);
    } else {
        frame += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>(size >> shift);
    }
    return frame + payload;
}

} // namespace tarvo::test
