// The settings file of tarvo-server: it holds what the command line holds
// for a run, the command line wins over it, and a key or a value it cannot
// take stops the server with the file, the line and the reason.
#include "dataserver/serve/ServerMain.h"

#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DataServer::LoadOptions;
using DataServer::ServerOptions;

// Loads from three places in turn: a file named by --config, the data folder's own file, and no
// file at all. Where file and command line name the same setting, the word of the command line
// must stand.
TEST(ServerSettingsFile, HoldsWhatTheCommandLineHoldsAndTheCommandLineWins)
{
    const fs::path folder = tarvo::test::ScratchDir("settings");
    // The text also tries what a file may look like: a comment, a value in quotes, a key with
    // spaces before it and an empty line.
    const fs::path file = tarvo::test::WriteFile(folder / "team.conf", R"(# The team's server
store = "postgresql://tarvo@db.example.org:5432/tarvo"
store-connections = 12
  listen = 0.0.0.0
port = 9443
cert = /etc/tarvo/server.pem
key = /etc/tarvo/server-key.pem

alias = team
max-rows = 500000
max-seconds = 12
max-result-mb = 64
max-message-mb = 32
max-upload-mb = 2048
max-connections = 40
workers = 6
self-signed = true
browser-sign-in = true
data = /srv/tarvo
)");
    ServerOptions options;
    std::string error;
    // Port and workers are set in the file too, to 9443 and 6, so the values checked below show
    // which side won.
    ASSERT_TRUE(LoadOptions({"--config", file.string(), "--port", "9500", "--workers", "3"}, options, error))
        << error;
    // The quotes around the value in the file are not part of it.
    EXPECT_EQ(options.store, "postgresql://tarvo@db.example.org:5432/tarvo");
    EXPECT_EQ(options.storeConnections, 12);
    EXPECT_EQ(options.listener.address, "0.0.0.0");
    EXPECT_EQ(options.listener.port, 9500) << "the command line wins";
    EXPECT_EQ(options.listener.workers, 3) << "the command line wins";
    // The test makes neither of these files: loading keeps the paths, and does not need the
    // certificate to be there.
    EXPECT_EQ(options.listener.certificateFile, "/etc/tarvo/server.pem");
    EXPECT_EQ(options.listener.keyFile, "/etc/tarvo/server-key.pem");
    EXPECT_EQ(options.server.alias, "team");
    EXPECT_EQ(options.server.limits.maxRows, 500000);
    EXPECT_EQ(options.server.limits.maxTime, std::chrono::seconds(12));
    // Sizes are given in MiB and kept in bytes: 64 becomes 64 * 2^20 = 67108864.
    EXPECT_EQ(options.server.limits.maxBytes, uint64_t(64) << 20);
    EXPECT_EQ(options.listener.maxMessageBytes, uint64_t(32) << 20);
    EXPECT_EQ(options.server.maxUploadBytes, uint64_t(2048) << 20);
    EXPECT_EQ(options.listener.maxConnections, 40u);
    EXPECT_TRUE(options.selfSigned);
    EXPECT_TRUE(options.server.browserSignIn);
    // A file named by --config may set the data folder; the folder's own file may not, as the next
    // test shows.
    EXPECT_EQ(options.dataFolder, "/srv/tarvo");

    // The data folder's own file is read without --config, and --data on
    // the command line names that folder.
    const fs::path data = tarvo::test::ScratchDir("settings-data");
    // Written on another system: lines end with \r\n.
    tarvo::test::WriteFile(data / DataServer::kSettingsFile, "port = 9200\r\nmax-rows = 7\r\nalias = \"ops\"\r\n");
    ServerOptions own;
    ASSERT_TRUE(LoadOptions({"--data", data.string(), "--max-rows", "8"}, own, error)) << error;
    EXPECT_EQ(own.listener.port, 9200);
    EXPECT_EQ(own.server.limits.maxRows, 8);
    // The \r has to go before the quotes are taken off, or the closing quote would not be the last
    // character of the value.
    EXPECT_EQ(own.server.alias, "ops");
    EXPECT_EQ(own.dataFolder, data);
    EXPECT_FALSE(own.server.browserSignIn) << "the program signs in with its own page unless asked";
    // Without a file, the command line alone.
    ServerOptions plain;
    ASSERT_TRUE(LoadOptions({"--data", folder.string()}, plain, error)) << error;
    // The default port, since no word and no file sets one.
    EXPECT_EQ(plain.listener.port, 9002);
}

TEST(ServerSettingsFile, UnknownKeysAndBadValuesAreRefusedWithTheLine)
{
    const fs::path folder = tarvo::test::ScratchDir("settings-bad");
    const struct {
        const char* content;
        const char* says;
    } cases[] = {
        {"colour = blue\n", "line 1: unknown setting \"colour\""},
        {"# fine\nport = 70000\n", "line 2: port takes a number from 0 to 65535"},
        {"port 9002\n", "line 1: expected KEY = VALUE, found \"port 9002\""},
        {"workers = many\n", "line 1: workers takes a number from 1 to 256"},
        {"max-rows =\n", "line 1: max-rows needs a value"},
        {"self-signed = yes\n", "line 1: self-signed is true or false"},
        {"store = mysql://db/tarvo\n", "line 1: store takes a postgresql:// connection string"},
        {"add-user = mallory\n", "line 1: unknown setting \"add-user\""},
        {"--port = 9002\n", "line 1: unknown setting \"--port\""},
        {"cert = /etc/tarvo/server.pem\n", "--cert and --key go together"},
    };
    // The last case has no line in its text: that --cert lacks its --key shows only when all
    // settings are known, so it belongs to no single line.
    for (const auto& c : cases) {
        const fs::path file = tarvo::test::WriteFile(folder / "bad.conf", c.content);
        ServerOptions options;
        std::string error;
        EXPECT_FALSE(LoadOptions({"--config", file.string()}, options, error)) << c.content;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.content << " -> " << error;
    }
    // The data folder's own file may not move the data folder.
    const fs::path data = tarvo::test::ScratchDir("settings-move");
    // The file was found through --data; if it could name another folder, the server would run on
    // a folder other than the one it took its settings from.
    tarvo::test::WriteFile(data / DataServer::kSettingsFile, "data = /elsewhere\n");
    ServerOptions options;
    std::string error;
    EXPECT_FALSE(LoadOptions({"--data", data.string()}, options, error));
    // The text goes on after the key, because data is a known setting elsewhere and a bare
    // "unknown" would puzzle the reader.
    EXPECT_NE(error.find("unknown setting \"data\" (the data folder's own settings file"), std::string::npos)
        << error;
    // A file asked for by name must be there, while a data folder without a settings file loads,
    // as the test before this one shows.
    EXPECT_FALSE(LoadOptions({"--config", (folder / "missing.conf").string()}, options, error));
    EXPECT_NE(error.find("missing.conf cannot be read"), std::string::npos) << error;

    // The program stops before serving, saying so.
    const fs::path file = tarvo::test::WriteFile(folder / "bad.conf", "port = 9002\nlisten = 127.0.0.1\nfast = yes\n");
    std::istringstream in;
    std::ostringstream out;
    tarvo::test::ReportCapture said(Report::Level::Error);
    EXPECT_EQ(DataServer::ServerMain({"--config", file.string()}, in, out), 2);
    const std::string errors = said.Texts(Report::Level::Error);
    // rfind with position 0 can match at the start only, so the message must begin with the file's
    // path.
    EXPECT_EQ(errors.rfind(file.string() + " line 3: unknown setting \"fast\"", 0), 0u) << errors;
}

} // namespace
