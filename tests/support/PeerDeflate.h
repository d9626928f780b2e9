// A peer's permessage-deflate compressor for tests that play the server:
// each message sync-flushed with its last four octets taken off, as the
// program's own server sends them, or ended with a final block and the
// empty block's first octet after it, as other peers may.
#pragma once

#include <zlib.h>

#include <string>

namespace tarvo::test {

// With context takeover: after a final block the next message is a stream
// of its own that may refer back into the last one's bytes.
class PeerDeflater {
public:
    PeerDeflater() { deflateInit2(&m_s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~PeerDeflater() { deflateEnd(&m_s); }
    PeerDeflater(const PeerDeflater&) = delete;
    PeerDeflater& operator=(const PeerDeflater&) = delete;

    std::string Message(const std::string& text, bool finalBlock)
    {
        if (m_ended) {
            deflateReset(&m_s);
            deflateSetDictionary(&m_s, reinterpret_cast<const Bytef*>(m_sent.data()),
                                 static_cast<uInt>(m_sent.size()));
            m_ended = false;
        }
        std::string out(deflateBound(&m_s, text.size()) + 64, '\0');
        m_s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        m_s.avail_in = static_cast<uInt>(text.size());
        m_s.next_out = reinterpret_cast<Bytef*>(out.data());
        m_s.avail_out = static_cast<uInt>(out.size());
        deflate(&m_s, finalBlock ? Z_FINISH : Z_SYNC_FLUSH);
        out.resize(out.size() - m_s.avail_out);
        m_sent += text;
        if (m_sent.size() > 32768)
            m_sent.erase(0, m_sent.size() - 32768);
        if (finalBlock) {
            m_ended = true;
            out.push_back('\0');
        } else {
            out.resize(out.size() - 4);
        }
        return out;
    }

private:
    z_stream m_s{};
    std::string m_sent; // the window the peer may refer back into
    bool m_ended = false;
};

} // namespace tarvo::test
