// The "Upload Table" page: where on the data server a data sheet's table is
// stored (connection, database, table name). The guided import opens it with
// a continuation message that hears the outcome: "CANCEL", the refusal
// ("FAIL", ..., "Invalid Access") or the upload's own answer.
#pragma once

#include "core/basics/AppMessage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ByteStream;

namespace UILib {
class UIFormComboBox;
class UIFormTextButton;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class DataSConfig;
class PropertyPage;

struct UploadTablePPGData {
    bool rebuilding = false;
    UILib::UIFormTextButton* uploadButton = nullptr;
    bool uploadClicked = false;
    bool cancelClicked = false;
    bool uploadDisabled = true;
    // UPLOAD was pressed: the button shows "Uploading..." disabled for a
    // frame before the upload starts (its start can hold the frame loop for
    // seconds), and nothing on the page reacts meanwhile.
    struct PendingUpload {
        std::string alias, database, table;
        int framesShown = 0;
    };
    std::optional<PendingUpload> pending;
    DataSConfig* config = nullptr; // not owned
    std::string folder;
    AppCore::AppMessage continuation;
    std::vector<std::string> flatList;
    std::vector<std::string> aliases{""};
    std::vector<int> aliasPositions;
    std::vector<std::string> databases{""};
    std::vector<int> databasePositions;
    std::vector<std::string> tables;
    std::unique_ptr<bool[]> tableClicks;
    UILib::UIFormComboBox* connectionCombo = nullptr;
    int shownConnection = -1;
    int requestedConnection = -1;
    UILib::UIFormComboBox* databaseCombo = nullptr;
    int shownDatabase = -1;
    int requestedDatabase = -1;
    std::vector<UILib::UIFormTextButton*> tableButtons;
    int selectedTable = -1;
    std::string saveAs;
    std::string lastSaveAs;
    bool saveAsFocused = false;
    UILib::UIFormTextInput* saveAsInput = nullptr;

    // Indexes the connections of the flat list; the first "Tarvo" one, else
    // the last, becomes the requested connection.
    void IndexConnections();
    // Lists the databases of a connection and the tables of one of them;
    // out-of-range indexes are clamped.
    void ChangeConnDB(int connection, int database);
    // Letters, digits, '_' and '-' pass, a space becomes '_', code points
    // above 255 pass; everything else up to 255 is refused.
    static bool ValidateInputKey(unsigned int& character);
};

// The reply of "GTL" as the page's flat list: "/" and the alias per
// connection, then "|", the database and its tables per listed database.
std::vector<std::string> FlattenUploadTargets(const ByteStream& reply);

void OpenUploadTablePPG(DataSConfig* config, const std::string& folder, AppCore::AppMessage continuation);
void CreateUploadTablePPG(std::vector<std::string> flatList, DataSConfig* config, const std::string& folder,
                          AppCore::AppMessage continuation);
void InitUploadTablePPG(PropertyPage& page);
void DrawUploadTablePPG(PropertyPage& page, float x, float y);
int UpdateUploadTablePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitUploadTablePPG(PropertyPage& page);

// The continuation's answers.
AppCore::AppMessage UploadCancelAnswer(const AppCore::AppMessage& continuation, const std::string& sheet);
// FAIL, the sheet the continuation names, and why.
AppCore::AppMessage UploadRefusalAnswer(const AppCore::AppMessage& continuation, const std::string& reason);

// The table upload the page starts; it answers the continuation itself.
// Until one is installed the stand-in answers "FAIL", the sheet and
// "Upload is not available".
using TableUpload = std::function<void(DataSConfig* config, const std::string& alias, const std::string& database,
                                       const std::string& table, const std::string& folder,
                                       const AppCore::AppMessage& continuation)>;
void SetTableUpload(TableUpload upload);
bool TableUploadIsStandIn();

} // namespace Blocks
