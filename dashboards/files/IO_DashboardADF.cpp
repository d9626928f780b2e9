// Sending the media files of an uploaded table as "ADF" requests, column
// group by column group: images and files in batches that close once their
// bytes reach TransferMaxSize, a live source's column as paths only.
#include "dashboards/files/IO_Dashboard.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/system/LogManager.h"
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"
#include "client/ServerConnect.h"

namespace {

// Uploads a table's assets as a chain of requests: SuccessCallbackADF is both the opening step and
// the reply handler, and each call logs the batch before it, builds the next one and registers
// itself for the answer. The shared DataADF carries the position from call to call, with NextAsset
// indexing the path lists and DetailIndex the column groups. A done message reports OK once the
// list is used up and FAIL when the chain breaks. WithoutThumbCode cuts a trailing thumb code off
// a server path and returns a path without one unchanged.
std::string WithoutThumbCode(const std::string& path)
{
    const std::string& thumb = Blocks::MediaIngester::DefaultThumbCode;
    if (path.size() >= thumb.size() && path.compare(path.size() - thumb.size(), thumb.size(), thumb) == 0)
        return path.substr(0, path.size() - thumb.size());
    return path;
}

} // namespace

void IO_Dashboard::SuccessCallbackADF(ByteStream&, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataADF>(data);
    if (!state)
        return;
    const int64_t count = static_cast<int64_t>(state->LocalPaths.size());
    // A request built below takes at least one asset, so zero here means that none has been built
    // yet. On a reply with NextAsset 12 and BatchCount 5 the log reads 7 to 12.
    if (state->BatchCount == 0)
        LogBoth("Begin Uploading " + state->SheetName + " Assets, Total Number of Assets: " + std::to_string(count));
    else
        LogBoth("  In Progress: " + state->TableName + " Assets: " + std::to_string(state->NextAsset - state->BatchCount) +
                " to " + std::to_string(state->NextAsset));
    // Tested after the logging, so the last batch is still logged; an empty list ends here on the
    // opening call.
    if (state->NextAsset >= count) {
        PublishStatus("FINISHED UPLOADING ASSETS - " + state->TableName, 0x29DDAB);
        LogBoth("FINISHED UPLOADING ASSETS - " + state->TableName + " to " + state->DBAlias + "/" + state->DBName +
                " in " + ElapsedSeconds(state->StartTime) + " s");
        TableUploaded(state->DBAlias, state->DBName, state->TableName);
        PostDoneMessage(state->DoneMessage,
                        {"OK", state->SheetName, state->DBAlias + "/" + state->DBName + "/" + state->TableName});
        return;
    }

    // Every asset left belongs to a column group; a list that says otherwise
    // ends the upload rather than reading past the groups.
    if (state->DetailIndex < 0 || static_cast<size_t>(state->DetailIndex) >= state->Details.size()) {
        const std::string text = "Failed to upload assets for " + state->TableName;
        LogBoth(text + ": asset " + std::to_string(state->NextAsset + 1) + " belongs to no column");
        PublishStatus(text, 0xFF0000);
        PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, text});
        return;
    }
    const std::string msid = ServerConnect::GenerateMSID("ADF");
    ByteStream request = ServerConnect::InitBStream("ADF", msid);
    request.AddString("DBAlias", state->DBAlias);
    request.AddString("DBName", state->DBName);
    request.AddString("TableName", state->TableName);
    state->BatchCount = 0;
    // Kept apart from DetailIndex, because take moves that index on when the group ends, while the
    // kind and source column of this group are still read further down.
    const DataADF::UploadDetails group = state->Details[static_cast<size_t>(state->DetailIndex)];
    request.AddInt32("Col", group.Column);
    request.AddChar("Type", group.Kind);

    bool closed = false;
    // Takes the next asset; the group's last one closes the request.
    const auto take = [&] {
        ++state->NextAsset;
        ++state->BatchCount;
        // End is exclusive: with End 5, taking asset 4 moves NextAsset to 5 and closes the group.
        if (state->NextAsset >= group.End) {
            ++state->DetailIndex;
            closed = true;
        }
    };
    std::vector<std::string> destinations;
    // The batch's files stay mapped until the request holds its copy of them.
    MappedFiles files, previews;
    // A source column other than -1 means that paths are sent instead of file contents, so no size
    // limit applies and the rest of the group goes into one request.
    if (group.SourceColumn != -1) {
        std::vector<std::string> sources;
        while (!closed && state->NextAsset < count) {
            const size_t i = static_cast<size_t>(state->NextAsset);
            sources.push_back(state->LocalPaths[i]);
            destinations.push_back(group.Kind == 'A' ? WithoutThumbCode(state->ServerPaths[i]) : state->ServerPaths[i]);
            take();
        }
        request.AddString("sDBAlias", state->SourceAlias);
        request.AddString("sDBName", state->SourceDB);
        request.AddString("sTableName", state->SourceSQL);
        request.AddInt32("sCol", group.SourceColumn);
        request.AddStringVector("Src", sources);
        request.AddStringVector("Dst", destinations);
    } else {
        // The file that crosses the limit still goes, so one larger than the
        // limit travels alone.
        while (!closed && state->NextAsset < count && files.TotalSize() + previews.TotalSize() < TransferMaxSize) {
            const size_t i = static_cast<size_t>(state->NextAsset);
            if (group.Kind == 'I') {
                if (files.Add(state->LocalPaths[i]))
                    destinations.push_back(state->ServerPaths[i]);
            } else {
                Blocks::FileCodeData code;
                code.Set(state->LocalPaths[i]);
                // A destination is recorded only for a file that could be added, which keeps Dst
                // in step with the file record. A file that fails is still taken below, so the
                // loop moves past it.
                if (files.Add(code.path)) {
                    destinations.push_back(WithoutThumbCode(state->ServerPaths[i]));
                    if (!code.previewPath.empty())
                        previews.Add(code.previewPath);
                }
            }
            take();
        }
        request.AddStringVector("Dst", destinations);
        files.AddRecord(request, group.Kind == 'I' ? "Images" : "Assets");
        if (group.Kind == 'A' && previews.Count() > 0)
            previews.AddRecord(request, "Images");
    }
    files.Clear();
    previews.Clear();

    if (SERVER) {
        // The callbacks are registered before sending, so that a quick reply finds them. They
        // share ownership of state, which keeps it alive between requests.
        SERVER->AddSuccessCallback(msid, &SuccessCallbackADF, state);
        SERVER->AddFailureCallback(msid, &FailureCallbackADF, state);
        SERVER->AddEndCallback(msid, &FailureCallbackADF, state);
    }
    // With no server no callback was registered above, so the failure has to be posted from here.
    if (!SERVER || !SERVER->SendMsg(request)) {
        LogBoth("Sending ByteStream Failed");
        PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, "Sending ByteStream Failed"});
    }
}

void IO_Dashboard::FailureCallbackADF(std::string error, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataADF>(data);
    if (!state)
        return;
    // Nothing is sent from here, and since the next batch starts only from the success callback, a
    // failure ends the chain with the remaining assets not sent.
    const std::string text = "Failed to upload assets for " + state->TableName;
    LogFailure(text, error);
    PublishStatus(text, 0xFF0000);
    PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, text});
}
