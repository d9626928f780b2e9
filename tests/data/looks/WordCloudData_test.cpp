// The word cloud's committed data rebuilt by its generators: the polygon
// font and its glyph rectangles from the installed Open Sans (the font the
// placement measures words with), and the word-slot maps. What is committed
// is what the generators make today, so a changed font, tessellator or
// generator shows here and not as a cloud the window and the page place
// apart.
#include "data/looks/FontMeasure.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Where two byte strings first differ, as a text; empty when they are equal.
std::string FirstDifference(const std::string& made, const std::string& committed)
{
    if (made == committed)
        return {};
    size_t at = 0;
    while (at < made.size() && at < committed.size() && made[at] == committed[at])
        ++at;
    return "they differ from byte " + std::to_string(at) + " (made " + std::to_string(made.size()) +
           " bytes, committed " + std::to_string(committed.size()) + ")";
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(WordCloudData, CommittedFilesAreWhatTheGeneratorsMakeFromTheInstalledFont)
{
    const std::filesystem::path font = FontMeasure::kDefaultPath;
    ASSERT_TRUE(std::filesystem::exists(font)) << "the font the word cloud measures with is not installed: " << font;
    const std::filesystem::path out = tarvo::test::ScratchDir("word-cloud-data");
    const std::filesystem::path source = TARVO_SOURCE_DIR;
    ASSERT_EQ(std::system((Quoted(TARVO_POLYFONT_GEN) + " " + Quoted(font) + " " + Quoted(out) + " > /dev/null").c_str()),
              0);
    ASSERT_EQ(std::system((Quoted(TARVO_WORDSLOT_GEN) + " " + Quoted(out / "WordCloudSlotMaps.cpp")).c_str()), 0);
    const struct {
        const char* made;
        std::filesystem::path committed;
        const char* generator;
    } files[] = {
        {"PolyFont_Regular.bstr", source / "resources/Data/WordCloud/PolyFont_Regular.bstr", "tarvo_polyfont_gen"},
        {"FontRects_Regular.bstr", source / "resources/Data/WordCloud/FontRects_Regular.bstr", "tarvo_polyfont_gen"},
        {"WordCloudSlotMaps.cpp", source / "data/looks/WordCloudSlotMaps.cpp", "tarvo_wordslot_gen"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.made);
        const std::string made = tarvo::test::ReadFile(out / f.made);
        ASSERT_FALSE(made.empty()) << f.generator << " wrote nothing";
        const std::string committed = tarvo::test::ReadFile(f.committed);
        EXPECT_EQ(FirstDifference(made, committed), "")
            << f.committed << " is not what " << f.generator << " makes now: run it again and commit its output";
    }
}

// The comparison itself finds one changed byte anywhere, and a file cut short.
TEST(WordCloudData, AnyChangedOrMissingByteIsADifference)
{
    const std::string bytes = "0123456789";
    EXPECT_EQ(FirstDifference(bytes, bytes), "");
    const struct {
        std::string other;
        const char* says;
    } cases[] = {
        {"x123456789", "from byte 0 "},
        {"012345678x", "from byte 9 "},
        {"012345678", "from byte 9 (made 10 bytes, committed 9)"},
        {"", "from byte 0 (made 10 bytes, committed 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_NE(FirstDifference(bytes, c.other).find(c.says), std::string::npos) << FirstDifference(bytes, c.other);
    }
}

} // namespace
