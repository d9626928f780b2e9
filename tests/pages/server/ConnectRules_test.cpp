// The Connect page's input filters and its continuation texts.
#include "pages/server/ConnectRules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ConnectRules, InputsKeepWhatAHostOrAPortMayHold)
{
    // Characters outside ASCII letters, digits, dots and hyphens are dropped, not replaced, so
    // "é", "_" and "/" vanish and their neighbours close up.
    const std::vector<std::pair<std::string, std::string>> servers = {
        {".data-1.example.org: ", "data-1.example.org"}, // hyphen kept, colon, space and one dot gone
        {"..x", ".x"},                                   // only one leading dot goes
        {"héllo_world/8", "hlloworld8"},
        {"127.0.0.1", "127.0.0.1"},
        {"", ""},
    };
    for (const auto& [in, out] : servers)
        EXPECT_EQ(Blocks::FilterServerText(in), out) << in;
    // Only digits survive, so a typed minus sign is lost and "-443" becomes 443.
    const std::vector<std::pair<std::string, std::string>> ports = {
        {"80a8", "808"}, {"-443", "443"}, {" 9 0 ", "90"}, {"", ""}};
    for (const auto& [in, out] : ports)
        EXPECT_EQ(Blocks::FilterPortText(in), out) << in;
    // The number is read from the front and ends at the first character that is not a digit:
    // "8080x1" gives 8080. Text without leading digits gives 0, a minus sign is honoured, and a
    // value too large for an int stops at 2147483647.
    EXPECT_EQ(Blocks::PortNumber("8080x1"), 8080);
    EXPECT_EQ(Blocks::PortNumber("abc"), 0);
    EXPECT_EQ(Blocks::PortNumber("-1"), -1);
    EXPECT_EQ(Blocks::PortNumber("99999999999"), 2147483647);
}

TEST(ConnectRules, ContinuationsReadTheirKeyNameAndNumber)
{
    using Kind = Blocks::ConnectContinuation::Kind;
    struct Case {
        std::string text;
        Kind kind;
        std::string name;
        int number;
    };
    // The two keys read their parts differently. A server's number is kept as given, -1 included,
    // and is 0 when absent. For an import 1 stays 1 while 2 becomes 0, and the path runs up to the
    // last bar, so "/data/a|b.csv" stays whole. Keys must match in case; an unknown one yields an
    // empty result.
    const std::vector<Case> cases = {
        {"ConnectServerPPG||-1", Kind::ConnectServer, "", -1},
        {"ConnectServerPPG", Kind::ConnectServer, "", 0},
        {"ConnectServerPPG|Sales|3", Kind::ConnectServer, "Sales", 3},
        {"OpenGuidedImport|/data/x.csv|2", Kind::GuidedImport, "/data/x.csv", 0},
        {"OpenGuidedImport|/data/x.csv|1", Kind::GuidedImport, "/data/x.csv", 1},
        {"OpenGuidedImport|/data/a|b.csv|0", Kind::GuidedImport, "/data/a|b.csv", 0},
        {"", Kind::None, "", 0},
        {"OpenSomethingElse|x|1", Kind::None, "", 0},
        {"connectserverppg|x|1", Kind::None, "", 0},
    };
    for (const Case& c : cases) {
        const Blocks::ConnectContinuation got = Blocks::ParseConnectContinuation(c.text);
        EXPECT_EQ(got.kind, c.kind) << c.text;
        EXPECT_EQ(got.text, c.name) << c.text;
        EXPECT_EQ(got.number, c.number) << c.text;
    }
}

TEST(ConnectRules, AContinuationRunsItsTargetOnly)
{
    // Continuations() is shared by the whole program, so its targets are copied here and put back
    // at the end. The replacements capture the local calls list by reference and must not outlive
    // this test.
    Blocks::ContinuationTargets saved = Blocks::Continuations();
    std::vector<std::string> calls;
    Blocks::Continuations().openConnectServer = [&](const std::string& name, int pane) {
        calls.push_back("server " + name + " " + std::to_string(pane));
    };
    Blocks::Continuations().openGuidedImport = [&](const std::string& path, int type) {
        calls.push_back("import " + path + " " + std::to_string(type));
    };
    EXPECT_TRUE(Blocks::RunConnectContinuation(Blocks::ParseConnectContinuation("ConnectServerPPG||-1")));
    EXPECT_TRUE(Blocks::RunConnectContinuation(Blocks::ParseConnectContinuation("OpenGuidedImport|/data/x.csv|2")));
    EXPECT_FALSE(Blocks::RunConnectContinuation(Blocks::ParseConnectContinuation("Other|x")));
    // The two spaces in "server  -1" surround an empty name. The unknown key adds no entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"server  -1", "import /data/x.csv 0"}));
    // A known key whose target is unset reports false instead of calling an empty function, which
    // would throw.
    Blocks::Continuations().openConnectServer = nullptr;
    EXPECT_FALSE(Blocks::RunConnectContinuation(Blocks::ParseConnectContinuation("ConnectServerPPG|a|1")));
    Blocks::Continuations() = saved;
    // Shows that the saved targets are back, an import target among them.
    EXPECT_TRUE(Blocks::Continuations().openGuidedImport != nullptr);
}

} // namespace
