// The TLS transport of the data server's listener: a websocketpp TLS socket
// that answers a plain http:// (or ws://) request itself before any
// handshake. Its includer compiles as C++17 (websocketpp).
#pragma once

#include <boost/asio/write.hpp>
#include <websocketpp/config/asio.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

namespace DataServer {

namespace asio_transport = websocketpp::transport::asio;

// A TLS socket that looks at what the peer sent before the handshake: a
// plain http:// (or ws://) request, whose first byte is a letter, which
// begins no TLS record, gets the answer the endpoint's handler makes of its
// head and the connection ends; anything else goes to the handshake as
// before. Bounded as the handshake is, by the library's time for it, and in
// what it reads.
class PlainAnsweringTlsConnection : public asio_transport::tls_socket::connection {
public:
    typedef PlainAnsweringTlsConnection type;
    typedef websocketpp::lib::shared_ptr<type> ptr;
    // The bytes to send for a plain request's head from the address; "" for none.
    using PlainAnswer = std::function<std::string(const std::string& head, const std::string& address)>;

    void set_plain_answer(PlainAnswer answer) { m_answer = std::move(answer); }

protected:
    websocketpp::lib::error_code init_asio(io_service_ptr service, strand_ptr strand, bool is_server)
    {
        m_strand = strand;
        m_isServer = is_server;
        return asio_transport::tls_socket::connection::init_asio(service, strand, is_server);
    }

    void post_init(websocketpp::transport::init_handler callback)
    {
        if (!m_isServer || !m_answer) {
            asio_transport::tls_socket::connection::post_init(callback);
            return;
        }
        auto self = Self();
        get_next_layer().async_wait(boost::asio::ip::tcp::socket::wait_read,
                                    Wrap<void(const boost::system::error_code&)>(
                                        [self, callback](const boost::system::error_code& ec) {
                                            self->Arrived(callback, ec);
                                        }));
    }

private:
    using Read = void(const boost::system::error_code&, size_t);
    static constexpr size_t kMaxHead = 8192;
    // What follows the head is read and dropped, up to this, so that the
    // close resets nothing and the answer arrives whole.
    static constexpr size_t kMaxDrained = 65536;

    ptr Self() { return websocketpp::lib::static_pointer_cast<type>(get_shared()); }

    template <class Signature, class F> std::function<Signature> Wrap(F f)
    {
        if (m_strand)
            return m_strand->wrap(std::move(f));
        return f;
    }

    static websocketpp::lib::error_code Ended()
    {
        return asio_transport::socket::make_error_code(asio_transport::socket::error::tls_handshake_failed);
    }

    void Arrived(const websocketpp::transport::init_handler& callback, const boost::system::error_code& ec)
    {
        if (ec) {
            callback(Ended());
            return;
        }
        char first = 0;
        const ssize_t n = ::recv(get_next_layer().native_handle(), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            post_init(callback);
            return;
        }
        if (n == 1 && first >= 'A' && first <= 'Z')
            ReadHead(callback);
        else
            asio_transport::tls_socket::connection::post_init(callback);
    }

    void ReadHead(const websocketpp::transport::init_handler& callback)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(std::min(kMaxHead, at + 2048));
        auto self = Self();
        get_next_layer().async_read_some(
            boost::asio::buffer(&m_bytes[at], m_bytes.size() - at),
            Wrap<Read>([self, callback, at](const boost::system::error_code& ec, size_t n) {
                self->m_bytes.resize(at + (ec ? 0 : n));
                if (ec && ec != boost::asio::error::eof) {
                    callback(Ended());
                    return;
                }
                const bool whole = self->m_bytes.find("\r\n\r\n") != std::string::npos ||
                                   self->m_bytes.find("\n\n") != std::string::npos;
                if (!ec && !whole && self->m_bytes.size() < kMaxHead)
                    self->ReadHead(callback);
                else
                    self->Reply(callback);
            }));
    }

    void Reply(const websocketpp::transport::init_handler& callback)
    {
        boost::system::error_code bec;
        const std::string address = get_next_layer().remote_endpoint(bec).address().to_string();
        m_reply = m_answer(m_bytes, address);
        if (m_reply.empty()) {
            callback(Ended());
            return;
        }
        auto self = Self();
        boost::asio::async_write(get_next_layer(), boost::asio::buffer(m_reply),
                                 Wrap<Read>([self, callback](const boost::system::error_code& ec, size_t) {
                                     if (ec) {
                                         callback(Ended());
                                         return;
                                     }
                                     boost::system::error_code ignored;
                                     self->get_next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_send,
                                                                     ignored);
                                     self->Drain(callback, 0);
                                 }));
    }

    void Drain(const websocketpp::transport::init_handler& callback, size_t drained)
    {
        m_bytes.resize(2048);
        auto self = Self();
        get_next_layer().async_read_some(
            boost::asio::buffer(m_bytes), Wrap<Read>([self, callback, drained](const boost::system::error_code& ec, size_t n) {
                if (ec || drained + n >= kMaxDrained)
                    callback(Ended());
                else
                    self->Drain(callback, drained + n);
            }));
    }

    PlainAnswer m_answer;
    strand_ptr m_strand;
    bool m_isServer = false;
    std::string m_bytes, m_reply;
};

class PlainAnsweringTlsEndpoint : public asio_transport::tls_socket::endpoint {
public:
    typedef PlainAnsweringTlsEndpoint type;
    typedef PlainAnsweringTlsConnection socket_con_type;
    typedef socket_con_type::ptr socket_con_ptr;

    void set_plain_answer(PlainAnsweringTlsConnection::PlainAnswer answer) { m_answer = std::move(answer); }

protected:
    websocketpp::lib::error_code init(socket_con_ptr scon)
    {
        scon->set_plain_answer(m_answer);
        return asio_transport::tls_socket::endpoint::init(scon);
    }

private:
    PlainAnsweringTlsConnection::PlainAnswer m_answer;
};

struct PlainAnsweringTls : websocketpp::config::asio_tls {
    struct transport_config : websocketpp::config::asio_tls::transport_config {
        typedef PlainAnsweringTlsEndpoint socket_type;
    };
};

} // namespace DataServer
