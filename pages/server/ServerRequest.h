// The request cycle of the pages that wait for the data server: the open
// function sends one request over SERVER with its two reply handlers
// registered under a fresh message id and returns at once; a handler runs on
// the connection's network thread, copies what it read into a main-thread
// job and switches the page's waiting poll off.
#pragma once

#include "data/values/ByteStream.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

// One request of a page. The handlers run on the network thread and must
// touch no page: they read the reply and queue main-thread work (QueueMain,
// ShowRefusal). The cycle switches the poll off after whichever handler ran.
struct PageRequest {
    std::string func;        // the function code, "GDL", "GTL", "STAT" ...
    std::string poll;        // the waiting poll; empty for none
    std::string msid;        // the message id; empty: a fresh one for func
    std::function<void(ByteStream&)> addRecords; // the request's own records
    std::function<void(ByteStream&, std::shared_ptr<void>)> onReply;
    // Without one, no failure handler is registered.
    std::function<void(std::string, std::shared_ptr<void>)> onFailure;
    std::shared_ptr<void> context; // shared by both handlers
};

// Sends the request: poll on, handlers registered, request built and sent.
// False when there is no server or the send failed; the handlers are then
// forgotten by the connection and the poll is switched off again, so a
// failed click leaves nothing waiting.
bool SendPageRequest(PageRequest request);

// The main-thread side, safe from any thread: a job for the frame loop, the
// "Invalid Access" dialog with a page's refusal text, and the poll-off
// message ("PM", "SetPoll", [poll, "false"]).
void QueueMain(std::function<void()> job);
void ShowRefusal(const std::string& text);
// The same dialog under another title ("Not Connected", "Refused by the Server").
void ShowRefusal(const std::string& title, const std::string& text);
void PostPollOff(const std::string& poll);

// One connection of a "GTL" reply: its alias and, for every database of
// its "DBList" that has a table record of its own, the database's tables.
// Connections with an empty alias are left out.
struct ServerTableConnection {
    std::string alias;
    std::vector<std::pair<std::string, std::vector<std::string>>> databases;
};
std::vector<ServerTableConnection> ReadServerTables(const ByteStream& reply);

} // namespace Blocks
