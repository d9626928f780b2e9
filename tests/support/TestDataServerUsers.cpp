// The test data server's user table: "GUT" answered from a table with the
// password cipher's key material, "MUT" deciphered and recorded.
#include "support/TestDataServer.h"

#include <cstring>

#include "data/frames/MiniFrad.h"
#include "wire/ServerSecrets.h"

namespace tarvo::test {

// Serves a user table through two closures, one per request name. The download closure holds its
// own copy of the table and builds the reply afresh for each request. The upload closure deciphers
// the body with the status and stamp carried in the request itself, hands the outcome to the
// shared state, and then answers. Both replies echo the request's message id, and an upload never
// changes the table being served.
ByteStream TestDataServer::UserTableReply(const UserTable& table, const std::string& msid)
{
    ByteStream reply;
    if (table.refuse) {
        reply.AddString("Func", "ERR");
        reply.AddString("MSID", msid);
        reply.AddString("Detail", "Access denied");
        return reply;
    }
    reply.AddString("Func", "GUT");
    reply.AddString("MSID", msid);
    if (table.rawU) {
        reply.AddBuffer("U", table.rawU->data(), table.rawU->size());
    } else {
        std::vector<std::vector<std::string>> rows = table.rows;
        // An empty trailing row is widened to one empty text per column name, so three names give
        // three empty texts.
        rows.push_back(table.trailing.empty() ? std::vector<std::string>(table.names.size()) : table.trailing);
        MiniFrad frad = MiniFrad::GenMiniFrad("USER", table.types, rows, table.names);
        ByteStream u;
        frad.AddToByteStream(u, "USER");
        reply.AddStream("U", u);
    }
    const int32_t status = 200;
    const std::string stamp = ServerSecrets::StampText(1'766'000'000'123'456'789LL);
    // 8 nonce bytes followed by the 256 key bytes.
    std::string plain(264, '\0');
    // Lowest byte first: 0x0102030405060708 puts 0x08 at index 0 and 0x01 at index 7.
    for (int i = 0; i < 8; ++i)
        plain[size_t(i)] = char((table.pwdNonce >> (8 * i)) & 0xFF);
    std::memcpy(plain.data() + 8, table.pwdKey.data(), table.pwdKey.size());
    std::string cipher(plain.size(), '\0');
    // The status and stamp feed the cipher, so "S" and "T" below must carry these same values for
    // "M" to be deciphered.
    ServerSecrets::Crypt(status, stamp, plain.data(), cipher.data(), plain.size());
    reply.AddInt32("S", status);
    reply.AddString("T", stamp);
    reply.AddBuffer("M", cipher.data(), cipher.size());
    return reply;
}

void TestDataServer::ServeUserTable(UserTable table)
{
    // Weak: the reply is kept in the state it records into.
    std::weak_ptr<State> state = m_state;
    SetReply("GUT", [table](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        return UserTableReply(table, msid);
    });
    const bool refuse = table.refuseUpload;
    SetReply("MUT", [state, refuse](const ByteStream& request) -> std::optional<ByteStream> {
        Upload upload;
        std::string msid;
        request.GetString("MSID", msid);
        request.GetInt32("S", upload.status);
        request.GetString("T", upload.stamp);
        uint64_t length = 0;
        // Without a "C" the upload stays unreadable, yet it is still recorded and answered with
        // "ERR".
        if (const char* c = request.GetBufferPtr("C", length)) {
            upload.cipher.assign(c, length);
            std::string plain(length, '\0');
            ByteStream body;
            if (ServerSecrets::Crypt(upload.status, upload.stamp, c, plain.data(), length) &&
                body.LoadStream(plain.data(), plain.size())) {
                // The chain stops at the first vector that cannot be read, leaving the later ones
                // empty.
                upload.readable = body.GetVector2D("Add", upload.add) && body.GetInt64Vector("Del", upload.del) &&
                                  body.GetInt64Vector("ModC", upload.modC) &&
                                  body.GetInt64Vector("ModR", upload.modR) &&
                                  body.GetStringVector("ModV", upload.modV);
            }
        }
        // Taken before the upload is moved into the record.
        const bool readable = upload.readable;
        if (const std::shared_ptr<State> live = state.lock())
            RecordUpload(live, std::move(upload));
        ByteStream reply;
        // A refused upload has already been recorded here, and refusal decides the "Detail" even
        // when the body was unreadable too.
        reply.AddString("Func", refuse || !readable ? "ERR" : "MUT");
        reply.AddString("MSID", msid);
        if (refuse || !readable)
            reply.AddString("Detail", refuse ? "Upload refused" : "Unreadable upload");
        return reply;
    });
}

} // namespace tarvo::test
