// Fuzz sources: wire data core
// libFuzzer target for what the websocket layer of either side reads before
// a message reaches its handler: the inflater of compressed messages (the
// program's of its server's replies, the server's of a client's requests),
// the watch on a server's frame headers, and the length a reply's first
// bytes declare. The first byte gives the side, the frame size the messages
// come in, whether the peers negotiated to reset their windows, and whether
// the server's connection has a small budget; the rest is the messages,
// split at "|~|", and, as the watch reads them, the bytes a server sends.
// Whatever the bytes, a message inflates whole or fails as the layer closes
// a connection (never past its limit), reads the same whatever its frames
// are, hands back every byte it held of the budget, and what inflated is
// compressed by the peer's side and read back unchanged.
#include "wire/ServerDeflate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ClientSide = ServerWire::SegmentedDeflate<ServerWire::DeflateSettings>;
using ServerSide = ServerWire::SegmentedDeflate<ServerWire::ServerDeflateSettings>;

constexpr uint64_t kLimit = 1 << 20;
constexpr uint64_t kSmallBudget = 20'000;
constexpr uint8_t kTrailer[4] = {0x00, 0x00, 0xFF, 0xFF};

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

websocketpp::http::attribute_list Attributes(bool resets)
{
    websocketpp::http::attribute_list attributes;
    if (resets) {
        attributes["server_no_context_takeover"] = "";
        attributes["client_no_context_takeover"] = "";
    }
    return attributes;
}

// One side's extension as its handshake leaves it, and the account a
// server's handshake hands its connection (none on a client's).
template <class Side>
std::unique_ptr<Side> Open(bool isServer, bool resets, std::shared_ptr<ServerWire::InflateAccount>* account = nullptr)
{
    auto side = std::make_unique<Side>();
    Check(!side->negotiate(Attributes(resets)).first);
    Check(!side->init(isServer));
    std::shared_ptr<ServerWire::InflateAccount> negotiated = ServerWire::TakeNegotiatedAccount();
    Check(static_cast<bool>(negotiated) == isServer);
    if (account)
        *account = std::move(negotiated);
    return side;
}

struct Read {
    bool failed = false;
    std::vector<std::string> messages; // those that read, in order
};

// The messages through one inflater as the layer feeds it: each message's
// bytes in frames of `frame` bytes, then the four octets the layer appends.
// A failure ends the connection, so nothing after it is read. On a server
// the connection's account takes every inflated byte from its budget, and
// the handler takes each whole message over and frees it.
template <class Side>
Read Inflate(Side& side, const std::vector<std::string_view>& messages, size_t frame,
             const std::shared_ptr<ServerWire::InflateAccount>& account)
{
    Read read;
    for (std::string_view message : messages) {
        std::string payload;
        websocketpp::lib::error_code error;
        const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
        for (size_t at = 0; at < message.size() && !error; at += frame)
            error = side.decompress(bytes + at, std::min(frame, message.size() - at), payload);
        if (!error)
            error = side.decompress(kTrailer, sizeof(kTrailer), payload);
        // The limit holds whether the message read or not.
        Check(payload.size() <= kLimit);
        if (account) {
            Check(account->charged.load() == payload.size());
            if (account->budget)
                Check(account->budget->used.load() <= account->budget->limit);
        }
        if (error) {
            read.failed = true;
            break;
        }
        if (account)
            account->Free(account->HandOver());
        read.messages.push_back(std::move(payload));
    }
    return read;
}

// One message as the peer's side sends it, through a fresh pair, each way
// the peer compresses (the stock path and the segmented one).
template <class Reader, class Writer> void RoundTrip(bool readerIsServer, bool resets, const std::string& text)
{
    for (int threads : {1, 2}) {
        const auto writer = Open<Writer>(!readerIsServer, resets);
        const auto reader = Open<Reader>(readerIsServer, resets);
        std::string sent;
        Check(!writer->compress(text, sent, threads, 6));
        std::string back;
        Check(!reader->decompress(reinterpret_cast<const uint8_t*>(sent.data()), sent.size(), back));
        Check(!reader->decompress(kTrailer, sizeof(kTrailer), back));
        Check(back == text);
    }
}

template <class Side, class Peer>
void Messages(bool isServer, bool resets, bool smallBudget, size_t frame, const std::vector<std::string_view>& messages)
{
    std::shared_ptr<ServerWire::IncomingBudget> budget;
    const auto connect = [&](std::unique_ptr<Side>& side) {
        std::shared_ptr<ServerWire::InflateAccount> account;
        side = Open<Side>(isServer, resets, &account);
        if (account) {
            budget = std::make_shared<ServerWire::IncomingBudget>();
            budget->limit = smallBudget ? kSmallBudget : UINT64_MAX;
            account->budget = budget;
        }
        return account;
    };
    std::unique_ptr<Side> whole, framed;
    const auto wholeAccount = connect(whole);
    const Read one = Inflate(*whole, messages, SIZE_MAX, wholeAccount);
    const auto wholeBudget = budget;
    const auto framedAccount = connect(framed);
    const Read many = Inflate(*framed, messages, frame, framedAccount);
    Check(one.failed == many.failed);
    Check(one.messages == many.messages);
    // The connection ends: what its unfinished message held goes back.
    whole.reset();
    framed.reset();
    if (isServer) {
        Check(wholeBudget->used.load() == 0);
        Check(budget->used.load() == 0);
    }
    for (const std::string& text : one.messages)
        if (text.size() <= 70'000)
            RoundTrip<Side, Peer>(isServer, resets, text);
}

// The watch reads a server's bytes as they come, in reads of any size: where
// the reads cut never changes what it finds.
void Watch(std::string_view bytes, size_t cut)
{
    const auto see = [&](size_t step) {
        ServerWire::FrameHeaderWatch watch;
        for (size_t at = 0; at < bytes.size(); at += step)
            if (!watch.See(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(step, bytes.size() - at)))
                return false;
        return true;
    };
    const bool whole = see(bytes.size() + 1);
    Check(see(1) == whole);
    Check(see(cut) == whole);
}

// The length a reply declares is read from its first bytes: undecided (0)
// until they have come, then the same however many more come.
void Declared(std::string_view reply)
{
    const size_t longest = std::min<size_t>(reply.size(), 4096);
    uint64_t decided = 0;
    for (size_t n = 0; n <= longest; ++n) {
        const uint64_t declared = ServerWire::DeclaredReplySize(reply.substr(0, n), kLimit);
        if (decided)
            Check(declared == decided);
        else
            decided = declared;
    }
    if (decided && decided != ServerWire::kNotDeclared)
        Check(decided >= 3 + 16 && reply.substr(0, 3) == "BS=");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 200'000)
        return 0;
    ServerWire::IncomingLimit() = kLimit;
    const uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> messages;
    for (size_t at = 0;;) {
        const size_t next = rest.find("|~|", at);
        messages.push_back(rest.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos || messages.size() == 16)
            break;
        at = next + 3;
    }
    const bool isServer = flags & 1;
    const bool resets = flags & 2;
    const bool smallBudget = flags & 4;
    // Frames of one byte up to 94, but never of four: a message that
    // inflates to nothing and whose flush comes alone as a frame of just the
    // layer's four octets cannot be told from the next message (the
    // inflater takes it as the next one's).
    size_t frame = size_t(1) + (flags >> 3) * 3;
    if (frame == 4)
        frame = 3;
    if (isServer)
        Messages<ServerSide, ClientSide>(true, resets, smallBudget, frame, messages);
    else
        Messages<ClientSide, ServerSide>(false, resets, smallBudget, frame, messages);
    Watch(rest, frame);
    Declared(rest);
    return 0;
}
