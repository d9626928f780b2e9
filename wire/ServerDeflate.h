// The websocket client configurations of the server connection: websocketpp
// on Boost.Asio, plain and TLS, with a permessage-deflate extension that can
// compress a message in parallel segments. Heavy: include only where the
// websocket layer itself is used.
#pragma once

#include "wire/WebsocketWire.h"
#include "wire/zThread.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>
#include <websocketpp/extensions/permessage_deflate/enabled.hpp>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace ServerWire {

// The incoming size limit of the connections being opened, in bytes of the
// message as the handlers see it: a compressed message counts its inflated
// bytes. The websocket layer checks the limit on the bytes on the wire, which
// for a compressed message says nothing about what they inflate to.
std::atomic<uint64_t>& IncomingLimit();

// What all of a server's connections may hold of incoming messages at once,
// in bytes: the messages waiting for their turn and those still arriving
// inflated. Shared by the server and its connections' inflaters.
struct IncomingBudget {
    std::atomic<uint64_t> used{0};
    uint64_t limit = UINT64_MAX;

    // Takes n bytes when they fit, else takes nothing and says so.
    bool Take(uint64_t n)
    {
        uint64_t now = used.load(std::memory_order_relaxed);
        do {
            if (now > limit || n > limit - now)
                return false;
        } while (!used.compare_exchange_weak(now, now + n, std::memory_order_relaxed));
        return true;
    }
    void Give(uint64_t n)
    {
        uint64_t now = used.load(std::memory_order_relaxed);
        while (!used.compare_exchange_weak(now, now - std::min(now, n), std::memory_order_relaxed)) {
        }
    }
};

// One server connection's inflater as its server sees it: the most one
// message may inflate to, and what the message being inflated holds of the
// budget so far, so that a small compressed frame is counted as it grows
// and not only once whole.
struct InflateAccount {
    std::atomic<uint64_t> limit{UINT64_MAX};
    std::shared_ptr<IncomingBudget> budget; // set before the first message
    // What one signed-in account may hold of the budget over all its
    // connections, so that one user's messages cannot fill it for the
    // others: set once at sign-in (the owner first, then the pointer the
    // network threads read).
    std::shared_ptr<IncomingBudget> shareOwner;
    std::atomic<IncomingBudget*> share{nullptr};
    std::atomic<uint64_t> charged{0};

    void SetShare(std::shared_ptr<IncomingBudget> accountShare)
    {
        if (share.load(std::memory_order_acquire))
            return;
        shareOwner = std::move(accountShare);
        share.store(shareOwner.get(), std::memory_order_release);
    }
    // Takes n bytes of the budget and of the account's share when both have
    // room, else nothing.
    bool Hold(uint64_t n)
    {
        IncomingBudget* s = share.load(std::memory_order_acquire);
        if (s && !s->Take(n))
            return false;
        if (budget && !budget->Take(n)) {
            if (s)
                s->Give(n);
            return false;
        }
        return true;
    }
    // Gives back what Hold took. Bytes held before sign-in were never in
    // the share, which then reads a little low (a stranger's messages are
    // small).
    void Free(uint64_t n)
    {
        if (budget)
            budget->Give(n);
        if (IncomingBudget* s = share.load(std::memory_order_acquire))
            s->Give(n);
    }
    // Hold, counted as the message being received.
    bool Take(uint64_t n)
    {
        if (!Hold(n))
            return false;
        charged.fetch_add(n, std::memory_order_relaxed);
        return true;
    }
    // The finished message's bytes, which whoever takes the message counts from here on.
    uint64_t HandOver() { return charged.exchange(0); }
    // The connection is gone: its unfinished message holds nothing.
    void Release() { Free(charged.exchange(0)); }
};

// The inflater account made by the server handshake this thread answers
// now (the extension is negotiated before the handshake is validated),
// handed to the server once; null when the peer asked for no compression.
std::shared_ptr<InflateAccount> TakeNegotiatedAccount();
std::shared_ptr<InflateAccount>& NegotiatedAccount();

// What a server's reply declares its length to be in its first bytes: "BS="
// and a byte stream, which opens with its record count and offsets, the last
// offset the stream's length. 0 while those bytes have not all come, and
// kNotDeclared when the bytes that came do not open such a stream (or one
// of more records than the limit has room for offsets).
inline constexpr uint64_t kNotDeclared = UINT64_MAX;
inline uint64_t DeclaredReplySize(std::string_view arrived, uint64_t limit)
{
    constexpr std::string_view kPrefix = "BS=";
    if (arrived.substr(0, kPrefix.size()) != kPrefix.substr(0, std::min(arrived.size(), kPrefix.size())))
        return kNotDeclared;
    const auto word = [&](size_t at) {
        uint64_t value = 0;
        for (size_t b = 8; b-- > 0;)
            value = value << 8 | static_cast<uint8_t>(arrived[at + b]);
        return value;
    };
    const size_t countAt = kPrefix.size();
    if (arrived.size() < countAt + 8)
        return 0;
    const uint64_t records = word(countAt);
    if (records > limit / 8)
        return kNotDeclared;
    const size_t firstAt = countAt + 8, lengthAt = firstAt + 8 * static_cast<size_t>(records);
    if (arrived.size() < lengthAt + 8)
        return 0;
    const uint64_t first = word(firstAt), length = word(lengthAt);
    if (first != 16 + 8 * records || length < first || length > UINT64_MAX - kPrefix.size())
        return kNotDeclared;
    return kPrefix.size() + length;
}

// The reply a client's connection on this thread is reading, while its room
// may still be fitted to the length it declares.
inline std::weak_ptr<std::string>& ArrivingReply()
{
    thread_local std::weak_ptr<std::string> reply;
    return reply;
}

// Once the arriving reply's first bytes declare its length, its room grows
// to that length (to the limit at most) while it holds only those bytes, so
// that the rest never copies what came before; a reply that declares none
// grows as it arrives.
inline void FitArrivingReply()
{
    std::weak_ptr<std::string>& arriving = ArrivingReply();
    const std::shared_ptr<std::string> payload = arriving.lock();
    if (!payload)
        return;
    const uint64_t limit = IncomingLimit().load(std::memory_order_relaxed);
    const uint64_t declared = DeclaredReplySize(*payload, limit);
    if (declared == 0)
        return;
    arriving.reset();
    if (declared != kNotDeclared && declared > payload->capacity())
        payload->reserve(static_cast<size_t>(std::min<uint64_t>({declared, limit, SIZE_MAX})));
}

// The message buffers of incoming frames. The stock manager reserves the size
// a frame header declares before one byte of it has arrived, so a 14-byte
// header could claim gigabytes; here a server's payload grows with what
// arrives. A client reads its own server's replies: it reserves what the
// first frame declares, a quarter of the limit at most, and once the reply's
// first bytes have come, the length they declare (see FitArrivingReply): a
// piece of a fragmented reply does not say how many follow.
template <class Message, bool kClient = false>
class BoundedMessageManager
    : public websocketpp::lib::enable_shared_from_this<BoundedMessageManager<Message, kClient>> {
public:
    typedef BoundedMessageManager<Message, kClient> type;
    typedef websocketpp::lib::shared_ptr<type> ptr;
    typedef websocketpp::lib::weak_ptr<type> weak_ptr;
    typedef typename Message::ptr message_ptr;

    static constexpr size_t kFirstReserve = 64 * 1024;

    message_ptr get_message() { return websocketpp::lib::make_shared<Message>(this->shared_from_this()); }
    message_ptr get_message(websocketpp::frame::opcode::value op, size_t size)
    {
        if constexpr (!kClient) {
            return websocketpp::lib::make_shared<Message>(this->shared_from_this(), op, std::min(size, kFirstReserve));
        } else {
            const uint64_t limit = IncomingLimit().load(std::memory_order_relaxed);
            const auto message = websocketpp::lib::make_shared<Message>(this->shared_from_this(), op,
                                                                        size_t(std::min<uint64_t>(size, limit / 4)));
            if (!websocketpp::frame::opcode::is_control(op))
                ArrivingReply() = std::shared_ptr<std::string>(message, &message->get_raw_payload());
            return message;
        }
    }
    bool recycle(Message*) { return false; }
};
template <class Message> using ClientMessageManager = BoundedMessageManager<Message, true>;
template <class Message> using ServerMessageManager = BoundedMessageManager<Message, false>;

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
        if (m_initialized) {
            // Raw deflate with the largest window reads every window size
            // the peer may have chosen.
            auto inflater = std::unique_ptr<z_stream, InflateEnd>(new z_stream{});
            if (inflateInit2(inflater.get(), -15) != Z_OK) {
                m_initialized = false;
                return websocketpp::extensions::permessage_deflate::error::make_error_code(
                    websocketpp::extensions::permessage_deflate::error::zlib_error);
            }
            m_inflater = std::move(inflater);
            if (isServer) {
                m_account = std::make_shared<InflateAccount>();
                NegotiatedAccount() = m_account;
            }
        }
        return ec;
    }

    SegmentedDeflate() = default;
    SegmentedDeflate(const SegmentedDeflate&) = delete;
    SegmentedDeflate& operator=(const SegmentedDeflate&) = delete;
    ~SegmentedDeflate()
    {
        if (m_account)
            m_account->Release();
    }

    // The stock inflater appends whatever a message inflates to; this one
    // stops at the incoming limit (a server connection's own, else the
    // global one), counting the bytes of the message so far (out), so a
    // small compressed frame cannot become a huge message. On a server every
    // inflated byte is taken from the budget of all its connections as it
    // is made: frames of many connections' unfinished messages cannot add
    // up past it either.
    //
    // A peer may end a message with a final block. The message is then
    // whole: only the empty block that flushes it may follow (its first
    // octet, then the four the websocket layer appends at the message's
    // end), and the next message is a stream of its own, which may still
    // refer back into this one's window unless the peer resets. Any other
    // bytes after a final block fail the connection as a payload that does
    // not read (1007), as do bytes that are no deflate stream: a reply is
    // never cut short without a word.
    websocketpp::lib::error_code decompress(uint8_t const* buf, size_t len, std::string& out)
    {
        namespace pmd = websocketpp::extensions::permessage_deflate;
        if (!m_inflater)
            return pmd::error::make_error_code(pmd::error::uninitialized);
        const auto tooBig = [] {
            return websocketpp::processor::error::make_error_code(websocketpp::processor::error::message_too_big);
        };
        const auto unreadable = [] {
            return websocketpp::processor::error::make_error_code(websocketpp::processor::error::invalid_payload);
        };
        z_stream& s = *m_inflater;
        uint64_t limit = IncomingLimit().load(std::memory_order_relaxed);
        if (m_account) {
            limit = std::min(limit, m_account->limit.load(std::memory_order_relaxed));
            // A message that began anew holds nothing of the one before,
            // which was never handed over.
            if (out.empty())
                m_account->Release();
        }
        static constexpr uint8_t kTrailer[4] = {0x00, 0x00, 0xFF, 0xFF};
        const bool trailerLike = len == sizeof(kTrailer) && std::equal(buf, buf + len, kTrailer);
        if (m_ended) {
            // The flush after a final block ended the message, in whichever
            // frame it came: what follows in the same message can only be
            // the layer's own four octets, once. A message that holds bytes
            // is still the same one (a new message starts empty), and so is
            // one whose flush came in a frame that was not those octets,
            // until they have come. Only a message that holds nothing, ended
            // by four octets that may have been the layer's, cannot be told
            // from the next: it is taken as the next.
            const bool sameMessage = !out.empty() || (!m_endedByTrailer && !m_trailerTaken);
            if (sameMessage) {
                if (!trailerLike || m_trailerTaken)
                    return unreadable();
                m_trailerTaken = true;
                return {};
            }
            m_ended = false;
        }
        m_trailerTaken = false;
        const uint8_t* in = buf;
        size_t left = len;
        while (left > 0 || !m_afterFinal) {
            if (m_afterFinal) {
                const size_t taken = TakeFlushAfterFinal(in, left);
                if (taken == kNotFlush)
                    return unreadable();
                in += taken;
                left -= taken;
                // The flush ends the message: the layer's four octets come
                // alone, and nothing of the peer's may follow them.
                if (!m_afterFinal) {
                    if (left > 0)
                        return unreadable();
                    m_ended = true;
                    m_endedByTrailer = trailerLike;
                    return {};
                }
                continue;
            }
            s.next_in = const_cast<unsigned char*>(in);
            s.avail_in = static_cast<uInt>(left);
            bool ended = false;
            unsigned char chunk[16384];
            do {
                s.next_out = chunk;
                s.avail_out = sizeof(chunk);
                const int rc = inflate(&s, Z_SYNC_FLUSH);
                if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR)
                    return unreadable();
                if (rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
                    return pmd::error::make_error_code(pmd::error::zlib_error);
                const size_t produced = sizeof(chunk) - s.avail_out;
                if (out.size() > limit || produced > limit - out.size())
                    return tooBig();
                if (m_account && produced && !m_account->Take(produced))
                    return tooBig();
                Grow(out, produced, limit);
                out.append(reinterpret_cast<const char*>(chunk), produced);
                ended = rc == Z_STREAM_END;
            } while (!ended && s.avail_out == 0);
            in = s.next_in;
            left = s.avail_in;
            if (!ended)
                break;
            if (!StartNextStream())
                return pmd::error::make_error_code(pmd::error::zlib_error);
        }
        return {};
    }

    websocketpp::err_str_pair negotiate(websocketpp::http::attribute_list const& attributes)
    {
        if constexpr (Config::kServerResets)
            this->enable_server_no_context_takeover();
        m_serverResets = Config::kServerResets ||
                         attributes.find("server_no_context_takeover") != attributes.end();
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
    // Room for more bytes of a message that inflates, never past its limit.
    // A string doubles as it grows, copying what it holds: the last copy of
    // a message near its limit would hold twice the limit at once, so once
    // a message passes a sixteenth of it, its room goes to the whole limit
    // (only reserved: pages are taken as bytes come).
    static void Grow(std::string& out, size_t more, uint64_t limit)
    {
        const size_t needed = out.size() + more;
        if (needed <= out.capacity())
            return;
        const size_t doubled = std::max(needed, out.capacity() * 2);
        out.reserve(doubled >= limit / 16 ? std::max<size_t>(needed, size_t(std::min<uint64_t>(limit, SIZE_MAX)))
                                          : doubled);
    }

    // What may follow a final block before the message ends: the layer's
    // four octets alone, or the empty stored block's header octet first.
    static constexpr size_t kNotFlush = SIZE_MAX;
    static constexpr unsigned char kFlushTail[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};

    // Takes the octets of the flush after a final block; kNotFlush at the
    // first that is none. Once the flush is whole the message has ended and
    // what comes next is the next message's stream.
    size_t TakeFlushAfterFinal(const uint8_t* in, size_t left)
    {
        size_t taken = 0;
        while (taken < left && m_afterFinal) {
            if (m_flushSeen >= sizeof(kFlushTail))
                return kNotFlush;
            m_flush[m_flushSeen++] = in[taken++];
            // Either tail: the last four octets of kFlushTail, or all five.
            const bool shortTail = std::equal(m_flush, m_flush + m_flushSeen, kFlushTail + 1);
            const bool longTail = std::equal(m_flush, m_flush + m_flushSeen, kFlushTail);
            if (!shortTail && !longTail)
                return kNotFlush;
            if ((shortTail && m_flushSeen == 4) || (longTail && m_flushSeen == 5))
                m_afterFinal = false;
        }
        return taken;
    }

    // After a final block: a fresh stream for the next message, keeping the
    // window when the peer may refer back into it.
    bool StartNextStream()
    {
        z_stream& s = *m_inflater;
        const bool peerResets = m_isServer ? m_clientResets : m_serverResets;
        unsigned char window[32768];
        uInt kept = 0;
        if (!peerResets) {
            kept = sizeof(window);
            if (inflateGetDictionary(&s, window, &kept) != Z_OK)
                return false;
        }
        if (inflateReset(&s) != Z_OK)
            return false;
        if (kept && inflateSetDictionary(&s, window, kept) != Z_OK)
            return false;
        m_afterFinal = true;
        m_flushSeen = 0;
        return true;
    }

    struct InflateEnd {
        void operator()(z_stream* s) const
        {
            inflateEnd(s);
            delete s;
        }
    };

    std::unique_ptr<z_stream, InflateEnd> m_inflater;
    std::shared_ptr<InflateAccount> m_account; // a server connection's
    bool m_initialized = false;
    bool m_isServer = false;
    bool m_serverResets = false;
    bool m_clientResets = false;
    // The message's stream ended with a final block; the flush's octets seen since.
    bool m_afterFinal = false;
    // The flush has come, and with it the message's last byte of its own;
    // whether the frame that brought it may have been the layer's four
    // octets, and whether those came after it.
    bool m_ended = false;
    bool m_endedByTrailer = false;
    bool m_trailerTaken = false;
    unsigned char m_flush[5] = {};
    size_t m_flushSeen = 0;
};

// A server connection's transport that counts what it reads against its
// server's budget as the bytes arrive, through the connection's account:
// a message held unfinished holds its bytes of the budget before it is
// whole, whether it comes compressed or not (inflated bytes are counted
// again by the inflater). Once the server takes the whole message
// (HandOver) the message's own size is counted instead. A read that does
// not fit the budget ends the connection.
template <class config>
class ArrivalCountingConnection : public websocketpp::transport::asio::connection<config> {
    using Base = websocketpp::transport::asio::connection<config>;

public:
    typedef ArrivalCountingConnection<config> type;
    typedef websocketpp::lib::shared_ptr<type> ptr;

    using Base::Base;

    // Set once the handshake is accepted; reads before it are the handshake's.
    void CountArrivals(std::shared_ptr<InflateAccount> account) { m_account = std::move(account); }

    void async_read_at_least(size_t num_bytes, char* buf, size_t len, websocketpp::transport::read_handler handler)
    {
        if (!m_account)
            return Base::async_read_at_least(num_bytes, buf, len, std::move(handler));
        Base::async_read_at_least(
            num_bytes, buf, len,
            [account = m_account, handler = std::move(handler)](const websocketpp::lib::error_code& ec, size_t n) {
                if (!ec && n && !account->Take(n))
                    return handler(websocketpp::processor::error::make_error_code(
                                       websocketpp::processor::error::message_too_big),
                                   0);
                handler(ec, n);
            });
    }

private:
    std::shared_ptr<InflateAccount> m_account;
};

// The frame headers of what a server sends, read as its bytes arrive (the
// handshake's reply first): the websocket layer takes the compression bit
// of a message's first frame and never looks at the bit again, so a
// continuation frame that sets it would be read as if it did not. The
// compression does not allow it, and the connection fails there.
class FrameHeaderWatch {
public:
    // False at the first continuation frame marked compressed.
    bool See(const uint8_t* data, size_t n)
    {
        size_t at = 0;
        while (at < n) {
            if (m_inReply) {
                m_replyTail = m_replyTail << 8 | data[at++];
                m_inReply = m_replyTail != 0x0D0A0D0A;
            } else if (m_payloadLeft > 0) {
                const size_t skip = size_t(std::min<uint64_t>(m_payloadLeft, n - at));
                at += skip;
                m_payloadLeft -= skip;
            } else {
                m_header[m_have++] = data[at++];
                if (m_have < 2 || m_have < HeaderSize())
                    continue;
                const int opcode = m_header[0] & 0x0F;
                if (opcode == 0 && (m_header[0] & 0x40))
                    return false;
                const uint8_t size7 = m_header[1] & 0x7F;
                uint64_t size = size7;
                if (size7 >= 126) {
                    size = 0;
                    for (size_t b = 2; b < 2 + (size7 == 126 ? 2u : 8u); ++b)
                        size = size << 8 | m_header[b];
                }
                m_payloadLeft = size;
                m_have = 0;
            }
        }
        return true;
    }

private:
    size_t HeaderSize() const
    {
        const uint8_t size7 = m_header[1] & 0x7F;
        return 2 + (size7 == 126 ? 2 : size7 == 127 ? 8 : 0) + ((m_header[1] & 0x80) ? 4 : 0);
    }

    bool m_inReply = true;
    uint32_t m_replyTail = 0;
    uint8_t m_header[14] = {};
    size_t m_have = 0;
    uint64_t m_payloadLeft = 0;
};

// A client connection's transport that fits the room of the reply arriving
// to the length it declares, once the bytes that declare it have been read,
// and fails the connection at a continuation frame marked compressed.
template <class config>
class ReplyFittingConnection : public websocketpp::transport::asio::connection<config> {
    using Base = websocketpp::transport::asio::connection<config>;

public:
    typedef ReplyFittingConnection<config> type;
    typedef websocketpp::lib::shared_ptr<type> ptr;

    using Base::Base;

    void async_read_at_least(size_t num_bytes, char* buf, size_t len, websocketpp::transport::read_handler handler)
    {
        Base::async_read_at_least(
            num_bytes, buf, len,
            [watch = m_watch, buf, handler = std::move(handler)](const websocketpp::lib::error_code& ec, size_t n) {
                if (!ec && n && !watch->See(reinterpret_cast<const uint8_t*>(buf), n))
                    return handler(websocketpp::processor::error::make_error_code(
                                       websocketpp::processor::error::invalid_rsv_bit),
                                   0);
                handler(ec, n);
                FitArrivingReply();
            });
    }

private:
    std::shared_ptr<FrameHeaderWatch> m_watch = std::make_shared<FrameHeaderWatch>();
};

template <class config>
class ReplyFittingEndpoint : public websocketpp::transport::asio::endpoint<config> {
public:
    typedef ReplyFittingEndpoint<config> type;
    typedef ReplyFittingConnection<config> transport_con_type;
    typedef typename transport_con_type::ptr transport_con_ptr;
};

template <class config>
class ArrivalCountingEndpoint : public websocketpp::transport::asio::endpoint<config> {
public:
    typedef ArrivalCountingEndpoint<config> type;
    typedef ArrivalCountingConnection<config> transport_con_type;
    typedef typename transport_con_type::ptr transport_con_ptr;
};

// The stock negotiation: the server's messages may refer back into older ones
// when the server wants.
struct DeflateSettings {
    static constexpr bool kServerResets = false;
    static constexpr bool kCountsArrivals = false;
    // A client has one connection, which reads a large reply in large
    // pieces: a read per 16 KiB cost a socket call, a wake of the reactor
    // and a pass of the frame reader each.
    static constexpr size_t kReadBuffer = size_t(1) << 20;
    template <class Message> using MessageManager = ClientMessageManager<Message>;
};
// A server's: it answers every offer with server_no_context_takeover, so each
// message it sends is deflated on its own and may go the segmented path.
struct ServerDeflateSettings {
    static constexpr bool kServerResets = true;
    static constexpr bool kCountsArrivals = true;
    // The stock size: a server holds one per connection, strangers' too.
    static constexpr size_t kReadBuffer = 16384;
    template <class Message> using MessageManager = ServerMessageManager<Message>;
};

// A client configuration (or a server's, with ServerDeflateSettings): the
// segmented deflate, bounded message buffers, and a short wait for the peer's
// part of a TLS shutdown, so that closing never hangs on a peer that keeps
// sending.
template <class Base, class Deflate = DeflateSettings>
struct BoundedConfig : Base {
    static const size_t connection_read_buffer_size = Deflate::kReadBuffer;
    typedef websocketpp::message_buffer::message<Deflate::template MessageManager> message_type;
    typedef typename Deflate::template MessageManager<message_type> con_msg_manager_type;
    typedef websocketpp::message_buffer::alloc::endpoint_msg_manager<con_msg_manager_type>
        endpoint_msg_manager_type;
    typedef SegmentedDeflate<Deflate> permessage_deflate_type;

    struct transport_config : Base::transport_config {
        static const long timeout_socket_shutdown = 100;
    };
    typedef std::conditional_t<Deflate::kCountsArrivals, ArrivalCountingEndpoint<transport_config>,
                               ReplyFittingEndpoint<transport_config>>
        transport_type;
};

using ClientConfig = BoundedConfig<websocketpp::config::asio_client>;
using ClientTlsConfig = BoundedConfig<websocketpp::config::asio_tls_client>;

using PlainClient = websocketpp::client<ClientConfig>;
using TlsClient = websocketpp::client<ClientTlsConfig>;

} // namespace ServerWire
