// A published dashboard document's live sheets evaluated without the window:
// the document's data graph (its "Graph" stream: every live and cross-link
// sheet the dashboard reads, with their operation chains) is run as the
// program runs it, each live sheet's query going through a function of the
// caller, and the tables of the sheets asked for are handed back.
//
// How to call it (the data server, per dashboard evaluation):
//   ImplDF::DocumentRun run;
//   run.Document = bytes;                       // the stored document
//   run.Sheets = {"Sales by region"};           // live or cross-link sheets
//   run.Folder = scratch;                       // a folder of this evaluation
//   run.Widgets = ...;                          // what WIDGET reads, if anything
//   run.Query = [&](const ImplDF::LiveQuery& q, ByteStream& reply, std::string& error) {
//       // q.Alias / q.Database / q.Parts: the sheet's CONNECT and statement;
//       // run it through the statement guard and write the table's records
//       // (MiniFrad::AddToByteStream) into reply; false with error if not.
//   };
//   std::map<std::string, ImplDF::DocumentTable> tables = ImplDF::RunDocumentSheets(run);
//   // tables[sheet].Ok, .Error, .Table (MiniFrad t; t.Load(&tables[sheet].Table, true))
//
// Evaluations run side by side: each has the engine state of its own (its
// host, data graph, query function and a small pool of threads that carry
// them, set on the calling thread for the run and put back after), so any
// number of threads may call it at once, each with its own Folder. The
// process's installed host, graph and pool are never touched: the program's
// window keeps using them meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/frames/MiniFrad.h"
#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "dataframe/graph/DF_WidgetValues.h"

namespace ImplDF {

// Runs a live sheet's query on the calling thread: true with the table's
// records in reply (NbCols, NbRows, ColNames, ColTypes, ColSizes, cTile,
// cMint, as a "GTS" reply carries them), or false with error said. It must
// bound its own time: the evaluation waits for it.
using LiveQueryFunction = std::function<bool(const LiveQuery& query, ByteStream& reply, std::string& error)>;

// Makes a live sheet's table, for its query, as the stored table name in
// folder (MiniFrad::GenerateCopy(name, folder) makes one): true with the
// table open in table, or false with error said. It must bound its own time.
using LiveTableFunction = std::function<bool(const LiveQuery& query, const std::string& name,
                                             const std::filesystem::path& folder, MiniFrad& table, std::string& error)>;

struct DocumentRun {
    std::string Document;            // the published document's bytes
    std::vector<std::string> Sheets; // the sheets whose tables are wanted
    LiveQueryFunction Query;
    // Where set, the live sheets' tables come from here rather than through
    // Query's reply: a table the caller holds already is written as the
    // sheet's own files once, not copied into a reply and read back.
    LiveTableFunction Tables;
    // The evaluation writes its tables in Folder/"Sheets_Dataframe" (emptied
    // first); the caller owns Folder and removes it when done.
    std::filesystem::path Folder;
    int Threads = 2; // the pipelines' worker threads, 1 to 64
    // The values WIDGET reads in the pipelines' formulas (a published page's
    // session's); empty: the installed links', which the server has none of.
    RunWidgetFunction Widgets;
};

// One sheet's result.
struct DocumentTable {
    bool Ok = false;
    std::string Error;   // why there is no table, when not Ok
    ByteStream Table;    // the table's records, as a "GTS" reply carries them
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    int64_t NbRows = 0;
};

// Evaluates the document's graph for the sheets (each live sheet they read
// queried once) and gives each sheet asked for its table or why not. A
// document without a readable data graph, a sheet it does not carry, a
// sheet name that is no plain file name, a failed query or a failed step
// each give that sheet an error; nothing throws.
std::map<std::string, DocumentTable> RunDocumentSheets(const DocumentRun& run);

} // namespace ImplDF
