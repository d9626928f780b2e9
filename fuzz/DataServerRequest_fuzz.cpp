// libFuzzer target for the data server's request reader: the input is one
// message as a client's bytes, handed to a session that is not signed in or
// to one signed in as the administrator over a scratch store. Any reply must
// be an envelope that reads, carries "Func" and the request's "MSID"; no
// input may crash the server or leave a statement able to write.
// Fuzz sources: dataserver wire media data core
#include "fuzz/DataServerFuzzSupport.h"

#include <cstdlib>
#include <string>

namespace {

fuzzsupport::SignedInServer* g_world = nullptr;

void CheckReply(const DataServer::Reply& reply)
{
    if (reply.payload.empty())
        return;
    ByteStream stream(true);
    std::string func, msid;
    if (reply.payload.compare(0, 3, "BS=") != 0 ||
        !stream.LoadStream(reply.payload.data() + 3, reply.payload.size() - 3) || !stream.GetString("Func", func) ||
        !stream.GetString("MSID", msid) || msid.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_world = new fuzzsupport::SignedInServer("dataserver");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: bit 0 picks the signed-in session, bit 1 sends the rest as
    // it stands (else behind "BS="), bit 2 as a text message.
    const unsigned char mode = data[0];
    std::string payload = (mode & 2) ? std::string() : std::string("BS=");
    payload.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 1) {
        CheckReply(g_world->session->Handle(payload, (mode & 4) == 0));
    } else {
        DataServer::Session fresh(*g_world->core, "10.0.0.1");
        fresh.Greeting();
        CheckReply(fresh.Handle(payload, (mode & 4) == 0));
    }
    return 0;
}
