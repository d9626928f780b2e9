// The models the server sends the web page: written by one writer, each key
// on the one list the page's tests read too (dataserver/web/model-keys.json).
#include "dataserver/publish/ModelWriter.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
    // Binary mode keeps the bytes as they are on disk. A file that does not open gives an empty
    // string, with no error raised here.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListedKeys()
{
    const std::string text = ReadText(fs::path(TARVO_SOURCE_DIR) / "dataserver" / "web" / "model-keys.json");
    // The parser owns the parsed document, and the array and the string views point into it, so
    // each key is copied into a string of its own before the parser goes out of scope.
    simdjson::dom::parser parser;
    simdjson::dom::array keys;
    EXPECT_EQ(parser.parse(text)["keys"].get(keys), simdjson::SUCCESS) << text;
    std::vector<std::string> out;
    for (simdjson::dom::element e : keys) {
        std::string_view key;
        EXPECT_EQ(e.get(key), simdjson::SUCCESS);
        out.emplace_back(key);
    }
    return out;
}

TEST(ModelKeys, TheListIsSortedPlainNamesEachOnceAndTheWriterReadsTheSame)
{
    const std::vector<std::string> keys = ListedKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Comparing neighbours finds every duplicate only because equal keys stand together in a
    // sorted list.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key listed twice";
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // An empty key fails here, as its key[0] is the null character. The cast matters: isalpha
        // and isalnum are undefined for a negative char.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key[0])));
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
        EXPECT_TRUE(DataServer::ModelWriter::Listed(key)) << "the build read another list";
    }
    // The match is exact: an empty text, another case, one letter more or a trailing space each
    // makes a key unlisted.
    for (const char* unlisted : {"", "Show", "shows", "series ", "displayNames"})
        EXPECT_FALSE(DataServer::ModelWriter::Listed(unlisted)) << unlisted;
}

// A listed key that no model source names is never sent: the page would
// read a key that never comes.
TEST(ModelKeys, EveryListedKeyIsWrittenByTheServersModels)
{
    std::string sources;
    for (const fs::path& dir : {fs::path(TARVO_SOURCE_DIR) / "dataserver" / "publish"})
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".cpp")
                sources += ReadText(e.path());
    sources += ReadText(fs::path(TARVO_SOURCE_DIR) / "dataserver" / "serve" / "WebRoutes.cpp");
    // The quotes belong to the search, so that "show" is not found inside a longer name such as
    // "shows".
    for (const std::string& key : ListedKeys())
        EXPECT_NE(sources.find("\"" + key + "\""), std::string::npos) << key << " is listed but no model writes it";
}

TEST(ModelKeys, TheWriterClosesWhatIsOpenAndWritesNoNumberAsNull)
{
    DataServer::ModelWriter w;
    w.Field("show", "chart");
    w.ColorField("color", 0x1A2B3C);
    w.ColorField("fill", -1);
    // A float is written in its own short form, 0.7, and not as the double it widens to,
    // 0.699999988.
    w.Field("alpha", 0.7f);
    w.Field("hi", std::nan(""));
    // Unlike the NaN above, which becomes null, this measure comes out as 0.
    w.Key("size").Measure(1e300);
    w.Field("index", size_t(3));
    w.Field("why", "a \"quoted\" <reason>\n");
    w.Key("series").BeginArray();
    w.BeginObject();
    w.Field("y", std::vector<double>{1.5, INFINITY});
    // The root object, the series array and the object in it are still open here; Text ends them
    // with "}]}".
    const std::string text = w.Text();
    EXPECT_EQ(text, "{\"show\":\"chart\",\"color\":\"#1a2b3c\",\"fill\":null,\"alpha\":0.7,\"hi\":null,\"size\":0,"
                    "\"index\":3,\"why\":\"a \\\"quoted\\\" <reason>\\n\",\"series\":[{\"y\":[1.5,null]}]}");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    EXPECT_EQ(parser.parse(text).get(root), simdjson::SUCCESS);
}

#ifndef NDEBUG
// Built only without NDEBUG. The statement runs in a child process, which must die with the list's
// file name in its error output.
TEST(ModelKeysDeathTest, AKeyOffTheListStopsTheWriter)
{
    EXPECT_DEATH(
        {
            DataServer::ModelWriter w;
            w.Field("displayNames", "never read");
        },
        "model-keys.json");
}
#endif

} // namespace
