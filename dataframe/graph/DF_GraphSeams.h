// What the data graph needs of the program around it: the scan that reads a
// sheet's code into its operation chain when the graph is rebuilt from the
// sheets, and the connection that sends a live sheet's query to the data
// server. The program installs both at start-up (ImplDF::InstallProgramGraphSides,
// dataframe/graph/DF_GraphProgram.h); a process without the window installs the
// engine's recipe scan (ImplDF::InstallRecipeCodeScan, dataframe/graph/DF_GraphScan.h),
// the same one the program installs, and a sender of its own; a published
// document's graph, already scanned, runs through dataframe/graph/DF_GraphDocument.h
// with the caller's query function as its sender.
// Before they are installed, a rebuild gives each live and cross-link sheet
// its node only, with an error said, and a live sheet's run fails with "no
// server connection".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ByteStream;
class GlobalGraph;

namespace ImplDF {

// One rebuild's scan of the sheets' code; it adds each sheet's operation
// chain below the sheet's node (and a cross-link sheet's source), as the code
// editor's scan reads the code.
class GraphCodeScan {
public:
    virtual ~GraphCodeScan() = default;
    // The node of the sheet is already in the graph; live: a live sheet,
    // else a cross-link sheet.
    virtual void ScanSheet(const std::string& sheet, bool live, const std::string& code) = 0;
};
// Makes the scan of one rebuild of graph.
using GraphCodeScanMaker = std::unique_ptr<GraphCodeScan> (*)(GlobalGraph& graph);
// Null uninstalls.
void InstallGraphCodeScan(GraphCodeScanMaker maker);
GraphCodeScanMaker InstalledGraphCodeScan();

// A live sheet's query as its code gives it.
struct LiveQuery {
    std::string Alias;              // the connection's database alias
    std::string Database;           // the database's name
    std::vector<std::string> Parts; // the SQL text, as written
    int64_t Limit = -1;             // the row limit; 0 or less for none
};

// The data server's connection as the live sheets use it.
class LiveQuerySender {
public:
    virtual ~LiveQuerySender() = default;
    // Whether there is a connection to send on.
    virtual bool Connected() = 0;
    // Sends the query; onReply gets the reply's records, onFailure the
    // server's error text, either on the network thread. False when it was
    // not sent: then neither runs.
    virtual bool Send(const LiveQuery& query, std::function<void(ByteStream&)> onReply,
                      std::function<void(const std::string&)> onFailure) = 0;
};
// Null uninstalls. The sender must outlive its installation.
void InstallLiveQuerySender(LiveQuerySender* sender);
LiveQuerySender* InstalledLiveQuerySender();

} // namespace ImplDF
