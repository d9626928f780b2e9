// The "Get Server Data" page: the data server's tables, grouped by
// connection alias and database; "OK" (or a double click) makes the chosen
// table a new live data sheet ("Preview" + a number) that the server's reply
// fills later. RequestLiveData is the step on its own, as the guided import
// uses it after an upload.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ByteStream;

namespace UILib {
class UIFormTextButton;
}

namespace Blocks {

class PropertyPage;

struct ConnectServerPPGData {
    std::vector<std::string> groups;                 // "alias/database" of each table button
    std::vector<UILib::UIFormTextButton*> buttons;   // owned by the form
    std::unique_ptr<bool[]> clicks;                  // one per entry of the page's list
    int selected = 0;
    bool okPressed = false;
};

// The reply of "GTL" as the page lists it: per database with a table record,
// "alias/database", its tables, then "|". Groups of the alias "Tarvo" come
// first, in the reverse of their order; an empty alias drops its connection.
std::vector<std::string> FlattenServerTables(const ByteStream& reply);

// Opens the page for a dashboard sheet and pane (empty and -1 for none), or
// the Connect page with the continuation back here when not signed in.
void OpenConnectServerPPG(const std::string& name, int pane);
void InitConnectServerPPG(PropertyPage& page);
void DrawConnectServerPPG(PropertyPage& page, float x, float y);
int UpdateConnectServerPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitConnectServerPPG(PropertyPage& page);

// Creates the live data sheet, sends "GTP" for the table and returns the
// sheet's name. The request's waiting poll (named by its message id) ends
// with the reply, an error reply or a failed send.
std::string RequestLiveData(const std::string& alias, const std::string& database, const std::string& table);
// Asks for the table of an existing live sheet (its card says it is loading
// until it comes). Main thread.
void AskLiveData(const std::string& name, const std::string& alias, const std::string& database,
                 const std::string& table);
// At a sign-in: every live sheet whose load the connection cut (it closed
// before the table came, or none was open to ask on) asks again, as it did.
void AskLiveDataAgain();

// What an error reply's detail shows in the sheet's output: the text after
// the first '-', without surrounding spaces and tabs.
std::string LiveDataErrorText(const std::string& detail);

} // namespace Blocks
