// ServerConnect's message side: ids, the reply handler registry, fragment
// boundaries and the routing of everything the server sends.
#include "client/ServerConnect.h"

#include "core/system/LogManager.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <mutex>

// The counter is shared by every prefix and is atomic, so ids made on different threads never
// repeat within one run, even for the same prefix. The first two calls with "get" and "put" return
// "get_0" and "put_1".
std::string ServerConnect::GenerateMSID(const std::string& prefix)
{
    static std::atomic<uint64_t> uniqueID{0};
    return prefix + "_" + std::to_string(uniqueID.fetch_add(1));
}

// An empty msid leaves the field out altogether. RouteMessage pairs a reply with its handlers by
// "MSID" alone, so a request that expects an answer needs an id here.
ByteStream ServerConnect::InitBStream(const std::string& func, std::string msid)
{
    ByteStream stream(false);
    stream.AddString("Func", func);
    if (!msid.empty())
        stream.AddString("MSID", msid);
    return stream;
}

// Register before sending: the reply is routed on the network thread and may arrive before the
// sender's next line runs. A second registration under the same id replaces the first.
void ServerConnect::AddSuccessCallback(const std::string& msid,
                                       std::function<void(ByteStream&, std::shared_ptr<void>)>&& fn,
                                       std::shared_ptr<void> data)
{
    SuccessFunctionData entry{std::move(fn), std::move(data)};
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_successHandlers[msid] = std::move(entry);
}

void ServerConnect::AddFailureCallback(const std::string& msid,
                                       std::function<void(std::string, std::shared_ptr<void>)>&& fn,
                                       std::shared_ptr<void> data)
{
    AddTextCallback(m_failureHandlers, msid, std::move(fn), std::move(data));
}

void ServerConnect::AddEndCallback(const std::string& msid,
                                   std::function<void(std::string, std::shared_ptr<void>)>&& fn,
                                   std::shared_ptr<void> data)
{
    AddTextCallback(m_endHandlers, msid, std::move(fn), std::move(data));
}

// Shared by the failure and end maps, which hold the same entry type. The map comes in by
// reference, but its contents are touched only once m_handlerMutex is held.
void ServerConnect::AddTextCallback(std::unordered_map<std::string, FailureFunctionData>& handlers,
                                    const std::string& msid,
                                    std::function<void(std::string, std::shared_ptr<void>)>&& fn,
                                    std::shared_ptr<void> data)
{
    FailureFunctionData entry{std::move(fn), std::move(data)};
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    handlers[msid] = std::move(entry);
}

void ServerConnect::RemoveCallback(const std::string& msid)
{
    // The handlers are destroyed outside the lock: their data may own
    // anything, including something that sends again.
    SuccessFunctionData success;
    FailureFunctionData failure, end;
    // The lock must stay declared after the three entries. Locals are destroyed in reverse order,
    // so the mutex is released first and the handlers taken out below die after it.
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (auto it = m_successHandlers.find(msid); it != m_successHandlers.end()) {
        success = std::move(it->second);
        m_successHandlers.erase(it);
    }
    if (auto it = m_failureHandlers.find(msid); it != m_failureHandlers.end()) {
        failure = std::move(it->second);
        m_failureHandlers.erase(it);
    }
    if (auto it = m_endHandlers.find(msid); it != m_endHandlers.end()) {
        end = std::move(it->second);
        m_endHandlers.erase(it);
    }
}

// Counts handlers, not requests: one upload registered in all three maps adds 3. A handler that is
// running still counts, because its emptied entry stays in the map until RemoveCallback.
size_t ServerConnect::PendingHandlers() const
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    return m_successHandlers.size() + m_failureHandlers.size() + m_endHandlers.size();
}

void ServerConnect::SuccessCallback(const std::string& msid, ByteStream& reply)
{
    SuccessFunctionData entry;
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        if (auto it = m_successHandlers.find(msid); it != m_successHandlers.end())
            entry = std::move(it->second);
    }
    // The mutex is free while the handler runs: it may register and send.
    if (entry.m_callback)
        entry.m_callback(reply, entry.m_data);
    // Removes the id from all three maps, so the failure and end handlers of an answered request
    // are dropped uncalled. It runs after the handler, so anything the handler registered under
    // this same id goes too; a follow-up request needs a fresh id.
    RemoveCallback(msid);
}

// Mirrors SuccessCallback for the failure map: the handler is moved out under the lock, run
// without it, then the id is cleared everywhere. An id without a failure handler is just cleared.
void ServerConnect::FailureCallback(const std::string& msid, const std::string& detail)
{
    FailureFunctionData entry;
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        if (auto it = m_failureHandlers.find(msid); it != m_failureHandlers.end())
            entry = std::move(it->second);
    }
    if (entry.m_callback)
        entry.m_callback(detail, entry.m_data);
    RemoveCallback(msid);
}

// Returns the edges of the pieces, both ends included, so n pieces give n + 1 values. Start 10,
// size 100, step 40 gives 10, 50, 90, 110: two pieces of 40 and a last one of 20.
std::vector<unsigned long> ServerConnect::DivideRange(unsigned long start, unsigned long size, unsigned long step)
{
    std::vector<unsigned long> bounds{start};
    // A step of 0 would never advance the loop below, so it means one undivided piece, as does a
    // step that covers the whole size.
    if (step == 0 || step >= size) {
        bounds.push_back(start + size);
        return bounds;
    }
    // The strict comparison keeps the end from being added twice when step divides size: size 80,
    // step 40 adds only 40 here, and 80 follows after the loop.
    for (unsigned long at = step; at < size; at += step)
        bounds.push_back(start + at);
    bounds.push_back(start + size);
    return bounds;
}

namespace {

// The greeting's password file is shown to the user as it stands: only an
// absolute path of reasonable length to the file the server writes, with
// no control character, is taken.
bool ReadsAsPasswordFile(const std::string& path)
{
    static constexpr std::string_view kName = "/admin-password.txt";
    // The length test comes first because front() needs a non-empty text and the subtraction below
    // must not wrap. It also refuses the bare "/admin-password.txt", which has no directory before
    // it.
    if (path.size() <= kName.size() || path.size() > 4096 || path.front() != '/')
        return false;
    if (path.compare(path.size() - kName.size(), kName.size(), kName) != 0)
        return false;
    // The cast matters where char is signed: bytes of a UTF-8 path from 0x80 up would be negative,
    // count as below 0x20 and get the path refused.
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

std::string ServerConnect::FirstPasswordFile() const
{
    std::lock_guard<std::mutex> lock(m_firstPasswordMutex);
    return m_firstPasswordFile;
}

void ServerConnect::ParseVersion(const std::string& text)
{
    int32_t numbers[3] = {0, 0, 0};
    size_t index = 0;
    std::string part;
    for (size_t i = 0; i < text.size() && text[i] != '\0' && index < 3; ++i) {
        if (text[i] != '.') {
            part += text[i];
            continue;
        }
        if (!part.empty())
            numbers[index] = static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10));
        part.clear();
        ++index;
    }
    // The last number has no dot after it, so the loop leaves it in part. With index already 3
    // there is no slot left to write.
    if (index < 3 && !part.empty())
        numbers[index] = static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10));
    m_versionMajor = numbers[0];
    m_versionMinor = numbers[1];
    m_versionPatch = numbers[2];
}

void ServerConnect::FailPending(const std::string& text, bool everyRequest)
{
    std::unordered_map<std::string, SuccessFunctionData> success;
    std::unordered_map<std::string, FailureFunctionData> failure, end;
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        // Swapping the maps out claims the handlers in one step: a reply routed later finds none
        // of them, and a handler registered during the calls below lands in the live map and is
        // not told of this ending.
        end.swap(m_endHandlers);
        if (everyRequest) {
            success.swap(m_successHandlers);
            failure.swap(m_failureHandlers);
        }
        // Matters when everyRequest is false: the success and failure handlers of each id with an
        // end handler are pulled out too, while other requests keep theirs. Otherwise both maps
        // are already empty here.
        for (const auto& [msid, entry] : end) {
            if (auto it = m_successHandlers.find(msid); it != m_successHandlers.end()) {
                success.emplace(msid, std::move(it->second));
                m_successHandlers.erase(it);
            }
            if (auto it = m_failureHandlers.find(msid); it != m_failureHandlers.end()) {
                failure.emplace(msid, std::move(it->second));
                m_failureHandlers.erase(it);
            }
        }
    }
    // Outside the lock: a handler may send again (on a connection that is
    // gone, which refuses it).
    for (auto& [msid, entry] : end)
        if (entry.m_callback)
            entry.m_callback(text, entry.m_data);
    // An id with an end handler has been told above, so its failure handler is skipped and each
    // request hears the ending once. Success handlers are destroyed uncalled on return.
    for (auto& [msid, entry] : failure)
        if (!end.count(msid) && entry.m_callback)
            entry.m_callback(text, entry.m_data);
}

bool ServerConnect::RouteMessage(std::string_view payload, bool tls)
{
    const std::string prefix = tls ? "TLS " : "";
    // A reply always opens with "BS=" and its stream: anything shorter, or
    // a "BS=" whose stream does not read, was spoilt or cut short on the
    // way. It is never handed on (its handlers would see records that are
    // not there), and it is never dropped without a word: the request it
    // answered would wait for good. Bytes after the last record are no part
    // of the stream and are ignored. Other messages are no replies.
    if (payload.size() < 3) {
        LogManager::Global << (tls ? "INVALID TLS MESSAGE RECEIVED: \"" : "INVALID MESSAGE RECEIVED: \"") +
                                  std::string(payload) + "\"";
        return false;
    }
    LogManager::Global << prefix + "MESSAGE RECEIVED: \"" + std::string(payload.substr(0, 3)) + "\"";
    if (payload.substr(0, 3) != BSPrefix)
        return true;

    ByteStream stream(true);
    const char* body = payload.data() + 3;
    const uint64_t length = payload.size() - 3;
    if (!stream.LoadStream(body, length)) {
        LogManager::Global <<= "Dropped: the message does not hold a readable byte stream";
        return false;
    }
    std::string func, msid;
    stream.GetString("Func", func);
    stream.GetString("MSID", msid);
    LogManager::Global <<= "Func: \"" + func + "\"";

    if (func == "STAT") {
        // 255 stands for a message without a readable "H", and the refusal test below excludes it
        // so that a missing field is not taken for a refused sign-in.
        uint8_t h = 255;
        if (stream.GetUInt8("H", h) && h == 0) {
            std::string kind;
            if (stream.GetString("A", kind) && !kind.empty())
                m_serverKind = kind[0];
            m_status = kStatusSignedIn;
            NoteEnd(EndKind::None, {}, true); // signed in: an earlier refusal is over
        } else if (h > 2 && h != 255) {
            NoteEnd(EndKind::SignInRefused, "status " + std::to_string(h), true);
        } else if (h == 1) {
            GreetingSignIn send;
            {
                std::lock_guard<std::mutex> lock(m_handlerMutex);
                // Swapping empties the member, so the sign-in runs at most once, and it is used up
                // even when "W" or "T" is missing. It is called after the lock is released because
                // it may register handlers, which takes the same mutex.
                send.swap(m_greetingSignIn);
            }
            std::string loginText, loginStamp;
            if (send && stream.GetString("W", loginText) && stream.GetString("T", loginStamp))
                send(loginText, loginStamp);
        }
        std::string passwordFile;
        if (stream.GetString("P", passwordFile) && ReadsAsPasswordFile(passwordFile)) {
            std::lock_guard<std::mutex> lock(m_firstPasswordMutex);
            m_firstPasswordFile = std::move(passwordFile);
        }
        std::string version;
        if (stream.GetString("V", version))
            ParseVersion(version);
        StatCallback(stream);
    }
    // A message without an id ends here; a STAT that carries one goes on to its handlers as well.
    if (msid.empty())
        return true;
    LogManager::Global <<= "MSID: \"" + msid + "\"";
    if (func == "ERR") {
        std::string detail;
        if (stream.GetString("Detail", detail))
            LogManager::Global <<= "ERR Detail: " + detail;
        FailureCallback(msid, detail);
    } else {
        // Everything but "ERR" counts as success, whatever its "Func" says. The handler gets this
        // local stream by reference, so it must not keep that reference after it returns.
        SuccessCallback(msid, stream);
    }
    return true;
}
