// What the guided import needs of the server pages, which are not built yet,
// and the stand-ins used until they are. This is the one list of the guided
// import's stand-ins:
//   Connect page   prints that the sign-in page is missing; the import is
//                  not re-entered after a login.
//   Upload page    prints that the upload page is missing and answers the
//                  continuation at once with "CANCEL", so the pane leaves
//                  its busy state and returns to Review.
//   Live data      prints the table it would open; no data sheet is made.
#pragma once

#include <functional>
#include <string>

#include "core/basics/AppMessage.h"

namespace Blocks {
class DataSConfig;
}

namespace GuidedImportSeams {

// Opens the connect page with a continuation run after a successful login.
using ConnectPage = std::function<void(const std::string& continuation)>;
// Opens the upload page for the converted dataframe; the page answers by
// sending the continuation back with "OK" (and the connection, database and
// table joined with '/' as third argument) or "CANCEL".
using UploadPage = std::function<void(Blocks::DataSConfig* config, const std::string& folder,
                                      const AppCore::AppMessage& continuation)>;
// Makes the server table a live data sheet of the project.
using LiveData = std::function<std::string(const std::string& alias, const std::string& database,
                                           const std::string& table)>;

// Installing an empty function restores the stand-in.
void SetConnectPage(ConnectPage page);
void SetUploadPage(UploadPage page);
void SetLiveData(LiveData live);

void OpenConnectPage(const std::string& continuation);
void OpenUploadPage(Blocks::DataSConfig* config, const std::string& folder, const AppCore::AppMessage& continuation);
std::string RequestLiveData(const std::string& alias, const std::string& database, const std::string& table);

// The stand-ins still answering, one line each.
std::vector<std::string> StandIns();

} // namespace GuidedImportSeams
