// The listener's connection bounds within the process's open-file limit:
// under a small limit every bound reached at once still leaves files to
// spare, and the log's line says what was lowered; under a large one
// nothing changes.
#include "dataserver/serve/DataServerListener.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DataServer::ListenerSettings;

// The files the bounds take when every one of them is reached.
uint64_t FilesAtTheBounds(const ListenerSettings& s)
{
    return DataServer::kWebsocketFiles * s.maxConnections + (DataServer::kWebsocketFiles + 2) * s.maxStrangers +
           s.maxKept;
}

TEST(OpenFileBounds, TheBoundsFitTheLimitAndTheLogSaysWhatWasLowered)
{
    struct Case {
        const char* name;
        uint64_t files;
        bool lowered;
    };
    const Case cases[] = {
        {"systemd's soft limit", 1024, true},
        {"a small limit", 300, true},
        {"a tiny limit", 40, true},
        {"a limit just short of the defaults", 6144 + 127, true},
        {"a limit that holds the defaults", 6144 + 128, false},
        {"a large limit", 1'048'576, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerSettings settings;
        const ListenerSettings defaults = settings;
        const std::string said = DataServer::FitToOpenFiles(settings, c.files);
        if (!c.lowered) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(settings.maxConnections, defaults.maxConnections);
            EXPECT_EQ(settings.maxStrangers, defaults.maxStrangers);
            EXPECT_EQ(settings.maxKept, defaults.maxKept);
            continue;
        }
        const uint64_t room = c.files > 2 * DataServer::kReservedFiles ? c.files - DataServer::kReservedFiles : c.files / 2;
        EXPECT_LE(FilesAtTheBounds(settings), room) << settings.maxConnections << " signed in, " << settings.maxStrangers
                                                    << " not, " << settings.maxKept << " kept";
        EXPECT_GE(settings.maxConnections, 1u);
        EXPECT_GE(settings.maxStrangers, 1u);
        EXPECT_GE(settings.maxKept, 1u);
        EXPECT_LE(settings.maxStrangersPerAddress, settings.maxStrangers);
        EXPECT_LE(settings.maxKeptPerAddress, settings.maxKept);
        EXPECT_NE(said.find("may keep " + std::to_string(c.files) + " files open"), std::string::npos) << said;
        EXPECT_NE(said.find("kept web connections 4096 to " + std::to_string(settings.maxKept)), std::string::npos)
            << said;
        EXPECT_NE(said.find("LimitNOFILE="), std::string::npos) << said;
    }
}

// Under systemd's soft limit the measured case (1,006 kept connections
// from four addresses) is past the kept bound, and signed-in users keep
// room: the bounds keep their proportions.
TEST(OpenFileBounds, UnderATenTwentyFourLimitKeptConnectionsLeaveRoomForSignIns)
{
    ListenerSettings settings;
    DataServer::FitToOpenFiles(settings, 1024);
    EXPECT_LT(settings.maxKept, 1006u);
    EXPECT_EQ(settings.maxConnections, settings.maxStrangers) << "as the defaults stand to each other";
    EXPECT_GE(settings.maxConnections, 64u) << "a team's users still sign in";
}

} // namespace
