// The listener's admission of connections.
#include "dataserver/serve/ConnectionAdmission.h"

#include "dataserver/serve/WebAdmission.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace DataServer {

bool SameAddress(const std::string& a, const std::string& b)
{
    boost::system::error_code ea, eb;
    boost::asio::ip::address x = boost::asio::ip::make_address(a, ea), y = boost::asio::ip::make_address(b, eb);
    if (ea || eb)
        return false;
    const auto plain = [](boost::asio::ip::address& address) {
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = boost::asio::ip::address(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()));
    };
    plain(x);
    plain(y);
    return x == y;
}

ConnectionAdmission::ConnectionAdmission(ConnectionLimits limits, Say say)
    : m_limits(std::move(limits)), m_say(std::move(say))
{
}

// ---- Addresses ----------------------------------------------------------------------

bool ConnectionAdmission::TrustedProxy(const std::string& peer) const
{
    for (const std::string& proxy : m_limits.trustedProxies)
        if (SameAddress(proxy, peer))
            return true;
    return false;
}

// The value a balancer put last in a header it appends to, blanks trimmed:
// what came before it is the client's own to write.
static std::string LastListed(const std::string& header)
{
    const size_t comma = header.rfind(',');
    const std::string last = comma == std::string::npos ? header : header.substr(comma + 1);
    const size_t from = last.find_first_not_of(" \t"), to = last.find_last_not_of(" \t");
    return from == std::string::npos ? std::string() : last.substr(from, to - from + 1);
}

std::string ConnectionAdmission::ClientAddress(const std::string& peer, const std::string& forwardedFor) const
{
    if (forwardedFor.empty() || !TrustedProxy(peer))
        return peer;
    boost::system::error_code ec;
    const boost::asio::ip::address client = boost::asio::ip::make_address(LastListed(forwardedFor), ec);
    return ec ? peer : client.to_string();
}

bool ConnectionAdmission::ClientOverTls(const std::string& peer, const std::string& forwardedProto) const
{
    if (forwardedProto.empty() || !TrustedProxy(peer))
        return false;
    std::string last = LastListed(forwardedProto);
    for (char& c : last)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return last == "https";
}

void ConnectionAdmission::TurnedAway(const std::string& address, const std::string& why)
{
    // Once a minute for each reason: a crowd's sockets that never sent a
    // request must not keep its strangers that never signed in unsaid. The
    // counts in a reason change from line to line, so they are left out of
    // what is compared.
    std::string said = address + '\n';
    for (const char c : why)
        if (c < '0' || c > '9')
            said += c;
    if (m_turnedAwaySaid.Due(said) && m_say)
        m_say(address, why);
}

bool ConnectionAdmission::PlainRequestDue(const std::string& address) { return m_plainSaid.Due(address); }

// ---- Sockets that have sent no request yet --------------------------------------------

void ConnectionAdmission::Arrived(const Peer& peer, const std::string& address, Clock::time_point now)
{
    m_arriving[peer] = Arriving{address, ++m_arrivingSerial, now};
}

void ConnectionAdmission::Requested(const Peer& peer)
{
    m_arriving.erase(peer);
    Unkeep(peer);
}

std::vector<ConnectionAdmission::Peer> ConnectionAdmission::TakeArriving()
{
    std::vector<Peer> out;
    for (const auto& [peer, arriving] : m_arriving)
        out.push_back(peer);
    m_arriving.clear();
    return out;
}

// Closes the one waiting longest (of the address, when given) that may be
// closed now, and notes its address; false when none may be.
bool ConnectionAdmission::CloseOldestArriving(const std::string* address, bool anyWait, Clock::time_point now,
                                              std::map<std::string, size_t>& byAddress, Closing& closing,
                                              std::string& closedAddress)
{
    auto found = m_arriving.end();
    for (auto it = m_arriving.begin(); it != m_arriving.end(); ++it)
        if ((!address || it->second.address == *address) && (anyWait || now - it->second.since >= m_limits.arrivingGrace) &&
            (found == m_arriving.end() || it->second.serial < found->second.serial))
            found = it;
    if (found == m_arriving.end())
        return false;
    closing.close.push_back(found->first);
    --byAddress[found->second.address];
    closedAddress = found->second.address;
    m_arriving.erase(found);
    return true;
}

ConnectionAdmission::Closing ConnectionAdmission::ArrivingPastBounds(Clock::time_point now)
{
    Closing closing;
    std::map<std::string, size_t> byAddress;
    for (auto it = m_arriving.begin(); it != m_arriving.end();) {
        if (it->first.expired()) {
            it = m_arriving.erase(it);
            continue;
        }
        ++byAddress[it->second.address];
        ++it;
    }
    bool later = false;
    std::string closedAddress;
    const size_t mine = m_limits.maxStrangersPerAddress, all = m_limits.maxStrangers;
    std::vector<std::string> crowded;
    for (const auto& [address, count] : byAddress)
        if (count > mine && !TrustedProxy(address))
            crowded.push_back(address);
    for (const std::string& address : crowded) {
        bool said = false;
        while (byAddress[address] > mine) {
            if (!CloseOldestArriving(&address, byAddress[address] > mine * m_limits.youngFold, now, byAddress, closing,
                                     closedAddress)) {
                later = true;
                break;
            }
            if (!said)
                TurnedAway(address, "has " + std::to_string(mine) + " connections that have sent no request yet");
            said = true;
        }
    }
    while (m_arriving.size() > all) {
        const size_t waiting = m_arriving.size();
        if (!CloseOldestArriving(nullptr, waiting > all * m_limits.youngFold, now, byAddress, closing, closedAddress)) {
            later = true;
            break;
        }
        TurnedAway(closedAddress,
                   "waited longest of " + std::to_string(waiting) + " connections that have sent no request yet");
    }
    // One look again at a time.
    closing.lookAgain = later && !m_lookAgain;
    m_lookAgain = m_lookAgain || later;
    return closing;
}

// ---- Web connections kept between requests -------------------------------------------

void ConnectionAdmission::Unkeep(const Peer& peer)
{
    const auto found = m_kept.find(peer);
    if (found == m_kept.end())
        return;
    m_keptOrder.erase(found->second.serial);
    CountDown(m_keptByAddress, found->second.address);
    m_kept.erase(found);
}

std::vector<ConnectionAdmission::Peer> ConnectionAdmission::Kept(const Peer& peer, const std::string& address)
{
    Unkeep(peer);
    const uint64_t serial = ++m_keptSerial;
    m_kept[peer] = KeptOne{address, serial};
    m_keptOrder[serial] = peer;
    const size_t ofAddress = ++m_keptByAddress[address];
    std::vector<Peer> close;
    const auto closeOldest = [&](const std::string* of) {
        for (auto it = m_keptOrder.begin(); it != m_keptOrder.end(); ++it) {
            if (it->first == serial)
                continue;
            const Peer victim = it->second;
            if (of && m_kept[victim].address != *of)
                continue;
            close.push_back(victim);
            Unkeep(victim);
            return true;
        }
        return false;
    };
    if (ofAddress > m_limits.maxKeptPerAddress && !TrustedProxy(address)) {
        TurnedAway(address, "has " + std::to_string(m_limits.maxKeptPerAddress) +
                                " web connections kept between requests: the one kept longest is closed");
        while (m_keptByAddress[address] > m_limits.maxKeptPerAddress && closeOldest(&address)) {
        }
    }
    if (m_kept.size() > m_limits.maxKept) {
        TurnedAway(address, "kept the last of " + std::to_string(m_kept.size()) +
                                " web connections kept between requests: the one kept longest is closed");
        while (m_kept.size() > m_limits.maxKept && closeOldest(nullptr)) {
        }
    }
    return close;
}

std::vector<ConnectionAdmission::Peer> ConnectionAdmission::TakeKept()
{
    std::vector<Peer> out;
    for (const auto& [serial, peer] : m_keptOrder)
        out.push_back(peer);
    m_kept.clear();
    m_keptOrder.clear();
    m_keptByAddress.clear();
    return out;
}

// ---- Connections not signed in yet ----------------------------------------------------

void ConnectionAdmission::Count(const std::string& address)
{
    ++m_strangers;
    ++m_strangersByAddress[address];
}

void ConnectionAdmission::Uncount(const std::string& address)
{
    --m_strangers;
    CountDown(m_strangersByAddress, address);
}

size_t ConnectionAdmission::StrangersOf(const std::string& address) const
{
    const auto found = m_strangersByAddress.find(address);
    return found == m_strangersByAddress.end() ? 0 : found->second;
}

size_t ConnectionAdmission::LeavingOf(const std::string& address) const
{
    const auto found = m_leavingByAddress.find(address);
    return found == m_leavingByAddress.end() ? 0 : found->second;
}

void ConnectionAdmission::Leave(Stranger& stranger, bool leaving)
{
    if (stranger.evicted == leaving)
        return;
    if (leaving)
        Answering(stranger, false);
    stranger.evicted = leaving;
    if (!leaving)
        Answering(stranger, true);
    if (leaving) {
        ++m_leaving;
        ++m_leavingByAddress[stranger.address];
    } else {
        --m_leaving;
        CountDown(m_leavingByAddress, stranger.address);
    }
}

// The stranger being pushed out longest (of the address, when given) that
// is still waiting for its close reply: dropped.
void ConnectionAdmission::DropLongestLeaving(const std::string* address, std::vector<Peer>& drop)
{
    Stranger* longest = nullptr;
    Peer found;
    for (auto& [peer, stranger] : m_opened)
        if (stranger.evicted && !stranger.dropped && (!address || stranger.address == *address) &&
            (!longest || stranger.serial < longest->serial)) {
            longest = &stranger;
            found = peer;
        }
    if (!longest)
        return;
    longest->dropped = true;
    drop.push_back(found);
}

// The stranger (of the address, when given) that has waited longest, not
// one being closed already and not except: marked as being closed. One that
// has sent no sign-in goes before one whose sign-in is on its way.
bool ConnectionAdmission::Oldest(const std::string* address, const Peer* except, const Idle& idle,
                                 Clock::time_point now, bool young, Peer& found)
{
    // In the order they opened: the first idle one is the one, and whether
    // one is idle (a look at its socket) is asked only until it is found.
    // Those that answered the server's ping go last: after the silent ones
    // that may go, and, where one that answered would go, after the silent
    // ones still in their turn.
    const auto candidate = [&](const Peer& peer, const Stranger& stranger, bool answered, bool inTurn) {
        return !stranger.evicted && stranger.answered == answered &&
               !(except && !Less()(peer, *except) && !Less()(*except, peer)) &&
               !(address && stranger.address != *address) && (inTurn ? Young(stranger, now) : young || !Young(stranger, now));
    };
    const auto firstOf = [&](bool answered, bool inTurn) -> Stranger* {
        Stranger* first = nullptr;
        for (const auto& [order, peer] : m_openedOrder) {
            Stranger& stranger = m_opened[peer];
            if (!candidate(peer, stranger, answered, inTurn))
                continue;
            const bool quiet = idle(peer);
            if (!first || quiet) {
                first = &stranger;
                found = peer;
            }
            if (quiet)
                break;
        }
        return first;
    };
    Stranger* oldest = firstOf(false, false);
    if (!oldest) {
        const bool anyAnswered = AnyAnswered(address, except, now, young);
        if (anyAnswered && !young)
            oldest = firstOf(false, true);
        if (!oldest && anyAnswered)
            oldest = firstOf(true, false);
    }
    if (oldest)
        Leave(*oldest, true);
    return oldest != nullptr;
}

void ConnectionAdmission::Answered(const Peer& peer)
{
    if (const auto found = m_opened.find(peer); found != m_opened.end() && !found->second.answered) {
        found->second.answered = true;
        Answering(found->second, true);
    }
}

void ConnectionAdmission::Answering(const Stranger& stranger, bool staying)
{
    if (!stranger.answered || stranger.evicted)
        return;
    const AnsweredKey key{stranger.opened, stranger.order};
    if (staying) {
        m_answered.insert(key);
        m_answeredOf[stranger.address].insert(key);
        return;
    }
    m_answered.erase(key);
    if (const auto of = m_answeredOf.find(stranger.address); of != m_answeredOf.end()) {
        of->second.erase(key);
        if (of->second.empty())
            m_answeredOf.erase(of);
    }
}

// Those that answered are kept by the time they opened: the one opened
// first (but except) tells whether any has had its turn.
bool ConnectionAdmission::AnyAnswered(const std::string* address, const Peer* except, Clock::time_point now,
                                      bool young) const
{
    const std::set<AnsweredKey>* answered = &m_answered;
    if (address) {
        const auto of = m_answeredOf.find(*address);
        if (of == m_answeredOf.end())
            return false;
        answered = &of->second;
    }
    std::optional<AnsweredKey> skipped;
    if (except)
        if (const auto found = m_opened.find(*except); found != m_opened.end())
            skipped = AnsweredKey{found->second.opened, found->second.order};
    for (const AnsweredKey& key : *answered) {
        if (skipped && key == *skipped)
            continue;
        return young || now - key.first >= m_limits.strangerTurn;
    }
    return false;
}

std::vector<ConnectionAdmission::StrangerSeen> ConnectionAdmission::StrangersSeen() const
{
    std::vector<StrangerSeen> out;
    for (const auto& [order, peer] : m_openedOrder) {
        const Stranger& stranger = m_opened.at(peer);
        out.push_back({peer, stranger.address, stranger.opened, stranger.answered, stranger.evicted});
    }
    return out;
}

bool ConnectionAdmission::InTurn(const std::string& address, Clock::time_point now) const
{
    for (const auto& [peer, stranger] : m_opened)
        if (!stranger.evicted && stranger.address == address && Young(stranger, now))
            return true;
    return false;
}

ConnectionAdmission::Handshake ConnectionAdmission::Handshaken(const Peer& peer, const std::string& address,
                                                               const Idle& idle, Clock::time_point now)
{
    Handshake out;
    m_arriving.erase(peer);
    const size_t staying = StrangersOf(address) - LeavingOf(address);
    // Crowded: the address's connection waiting longest to sign in makes
    // room, so strangers sharing an address with a user (a balancer's)
    // never lock the user out; one still in its turn only once those in
    // theirs pass youngFold times the bound, so a crowd's newcomers never
    // take the turn of a user's connection whose sign-in is on its way.
    if (staying >= m_limits.maxStrangersPerAddress) {
        TurnedAway(address, "has " + std::to_string(staying) + " connections that have not signed in");
        const bool young = staying >= m_limits.maxStrangersPerAddress * m_limits.youngFold;
        out.evict = Oldest(&address, nullptr, idle, now, young, out.evicted);
        // None to close (all being closed already, or handshakes not open
        // yet): refused; let in past the bound only beside one in its turn.
        if (!out.evict && (young || !InTurn(address, now)))
            return out;
    }
    // A crowd that never answers its close would hold its sockets for the
    // close's whole time.
    if (StrangersOf(address) >= m_limits.maxStrangersPerAddress * m_limits.youngFold)
        DropLongestLeaving(&address, out.drop);
    if (m_strangers >= m_limits.maxStrangers * m_limits.youngFold)
        DropLongestLeaving(nullptr, out.drop);
    // Counted from here: handshakes still being answered hold their
    // address's room too.
    m_pending[peer] = address;
    Count(address);
    out.admitted = true;
    return out;
}

bool ConnectionAdmission::Opened(const Peer& peer, const std::string& address, uint64_t serial, const Idle& idle,
                                 Peer& evicted, Clock::time_point now)
{
    if (m_pending.erase(peer) == 0)
        Count(address);
    if (const auto was = m_opened.find(peer); was != m_opened.end()) {
        Answering(was->second, false);
        m_openedOrder.erase({was->second.serial, was->second.order});
    }
    m_opened[peer] = Stranger{address, serial, false, false, now, ++m_openedCount, false};
    m_openedOrder[{serial, m_openedCount}] = peer;
    // Full of strangers that stay: the one waiting longest makes room (one
    // still in its turn only past youngFold times the bound), so a crowd
    // that never signs in cannot keep a newcomer out.
    const size_t staying = m_strangers - m_leaving;
    return staying > m_limits.maxStrangers &&
           Oldest(nullptr, &peer, idle, now, staying > m_limits.maxStrangers * m_limits.youngFold, evicted);
}

bool ConnectionAdmission::StrangersOver() const
{
    if (m_strangers - m_leaving > m_limits.maxStrangers)
        return true;
    for (const auto& [address, count] : m_strangersByAddress)
        if (count - LeavingOf(address) > m_limits.maxStrangersPerAddress)
            return true;
    return false;
}

std::vector<ConnectionAdmission::PastBound> ConnectionAdmission::StrangersPastBounds(const Idle& idle,
                                                                                     Clock::time_point now)
{
    std::vector<PastBound> out;
    std::vector<std::string> crowded;
    for (const auto& [address, count] : m_strangersByAddress)
        if (count - LeavingOf(address) > m_limits.maxStrangersPerAddress)
            crowded.push_back(address);
    for (const std::string& address : crowded) {
        Peer found;
        while (StrangersOf(address) - LeavingOf(address) > m_limits.maxStrangersPerAddress &&
               Oldest(&address, nullptr, idle, now, false, found))
            out.push_back({found, true});
    }
    Peer found;
    while (m_strangers - m_leaving > m_limits.maxStrangers && Oldest(nullptr, nullptr, idle, now, false, found))
        out.push_back({found, false});
    return out;
}

ConnectionAdmission::Peer ConnectionAdmission::Reconsidered(const Peer& chosen, bool ofAddress, const Idle& idle)
{
    const auto found = m_opened.find(chosen);
    // Signed in or closed meanwhile, it gave its room back.
    if (found == m_opened.end())
        return {};
    if (found->second.dropped || idle(chosen))
        return chosen;
    const std::string address = found->second.address;
    // Another of the same kind: one in its turn only in place of one in its.
    const Clock::time_point now = Clock::now();
    Peer other;
    if (!Oldest(ofAddress ? &address : nullptr, &chosen, idle, now, Young(found->second, now), other))
        return chosen;
    if (!idle(other)) {
        // None idle: the one chosen first goes, as it would have.
        Leave(m_opened[other], false);
        return chosen;
    }
    Leave(found->second, false);
    return other;
}

size_t ConnectionAdmission::AccountShare() const
{
    const size_t share =
        m_limits.maxConnectionsPerAccount > 0 ? m_limits.maxConnectionsPerAccount : m_limits.maxConnections / 4;
    return std::max<size_t>(1, std::min(share, m_limits.maxConnections));
}

size_t ConnectionAdmission::SignedOf(int64_t account) const
{
    const auto found = m_signedByAccount.find(account);
    return found == m_signedByAccount.end() ? 0 : found->second;
}

bool ConnectionAdmission::SignedIn(const Peer& peer, int64_t account, Peer& ended)
{
    ended.reset();
    const auto found = m_opened.find(peer);
    if (found == m_opened.end())
        return false;
    // At its share, the account makes its own room: its connection signed
    // in longest goes, whoever else holds the rest.
    const bool own = SignedOf(account) >= AccountShare();
    if (!own && m_signed >= m_limits.maxConnections)
        return false;
    if (own) {
        auto oldest = m_signedIn.end();
        for (auto it = m_signedIn.begin(); it != m_signedIn.end(); ++it)
            if (it->second.account == account && (oldest == m_signedIn.end() || it->second.serial < oldest->second.serial))
                oldest = it;
        if (oldest == m_signedIn.end())
            return false;
        ended = oldest->first;
        CountDown(m_signedByAccount, account);
        m_signedIn.erase(oldest);
        --m_signed;
    }
    Leave(found->second, false);
    Answering(found->second, false);
    Uncount(found->second.address);
    m_openedOrder.erase({found->second.serial, found->second.order});
    m_opened.erase(found);
    m_signedIn[peer] = SignedOne{account, ++m_signedSerial};
    ++m_signedByAccount[account];
    ++m_signed;
    return true;
}

void ConnectionAdmission::Closed(const Peer& peer)
{
    m_arriving.erase(peer);
    Unkeep(peer);
    if (auto pending = m_pending.find(peer); pending != m_pending.end()) {
        Uncount(pending->second);
        m_pending.erase(pending);
    }
    if (auto opened = m_opened.find(peer); opened != m_opened.end()) {
        Leave(opened->second, false);
        Answering(opened->second, false);
        Uncount(opened->second.address);
        m_openedOrder.erase({opened->second.serial, opened->second.order});
        m_opened.erase(opened);
    }
    if (auto signedIn = m_signedIn.find(peer); signedIn != m_signedIn.end()) {
        CountDown(m_signedByAccount, signedIn->second.account);
        m_signedIn.erase(signedIn);
        --m_signed;
    }
}

// ---- Bounds of one connection ----------------------------------------------------------

bool ConnectionAdmission::RequestFits(size_t waiting, uint64_t waitingBytes, uint64_t size) const
{
    return waiting < m_limits.maxWaitingRequests &&
           size <= m_limits.maxWaitingBytes - std::min(waitingBytes, m_limits.maxWaitingBytes);
}

bool ConnectionAdmission::UnsentOver(uint64_t own, uint64_t all) const
{
    return own > m_limits.maxUnsentBytes || (own > 0 && all > m_limits.maxUnsentBytesAll);
}

} // namespace DataServer
