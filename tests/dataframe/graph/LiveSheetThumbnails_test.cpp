// The data server's reply for a table with images, as its store and reply
// code build it, written as a live sheet: the sheet gets the thumbnail sheets
// as its "<name>_<n>s.png" files, and its image cells point at them.
#include "DF_PipelineFixture.h"

#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/SqliteStore.h"
#include "dataserver/store/TableThumbnails.h"
#include "media/ImageFiles.h"
#include "media/MediaCodes.h"

namespace pipeline_test {
namespace {

// Puts a live sheet named "Live" and an open store with the group "main" in place before the test
// body. The test then carries a table from the store to the sheet as a reply held in memory.
class LiveSheetThumbnails : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // The sheet starts with a single int column, so column 1, read at the end of the test,
        // exists only if the reply replaced the contents.
        MakeSheet("Live", "|Server", {"Old"}, {TypeInt}, {{"1"}});
        Drain();
        std::string error;
        ASSERT_TRUE(store.Open(tarvo::test::ScratchDir("livethumbs"), error)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
    }
    DataServer::SqliteStore store;
};

TEST_F(LiveSheetThumbnails, TheServersThumbnailsBecomeTheSheetsSpriteFiles)
{
    constexpr int32_t kImageColumn = 7;
    // Only the sheet index is set here; the sheet sizes checked at the end must come from the
    // thumbnail step.
    Blocks::ImageCodeData zero;
    zero.sheetIndex = 0;
    std::string header(Blocks::kImageCodeHeaderSize, '\0');
    zero.WriteMetadata(header.data());
    const std::string path = "/_default/leaf.png";
    const MiniFrad rows = MiniFrad::GenMiniFrad("pics", {TypeText, kImageColumn},
                                                {{"leaf", header + path + Blocks::kMediaCodeSeparator}},
                                                {"name", "pic"});
    // Four bytes a pixel, 64 * 32 * 4 = 8192 bytes, all 255: an opaque white picture.
    std::vector<unsigned char> pixels(64 * 32 * 4, 255);
    const std::string png = Blocks::EncodeRgbaPng(pixels.data(), 64, 32);
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "pics", rows, true, error)) << error;
    // The asset is stored under the same path string the cell carries after its header.
    ASSERT_TRUE(store.PutAssets("main", "pics", {{path, 'I', png}}, error)) << error;

    MiniFrad result;
    ASSERT_TRUE(store.Query("main", "SELECT * FROM \"pics\"", DataServer::QueryLimits(), result, error)) << error;
    const std::vector<std::string> thumbs = DataServer::MakeTableThumbnails(store, "main", result, 4);
    ASSERT_EQ(thumbs.size(), 1u);
    const std::string payload = DataServer::TableReply({{"Func", "GTS"}, {"MSID", "GTS_1"}}, result, "pics",
                                                       {{"TableName", "pics"}}, thumbs);
    ASSERT_EQ(payload.rfind("BS=", 0), 0u);
    // Drops the three characters of "BS=". The copy is a named local, so the pointer given to the
    // stream stays valid until the test ends.
    const std::string bytes = payload.substr(3);
    ByteStream reply(true);
    ASSERT_TRUE(reply.LoadStream(bytes.data(), bytes.size()));
    ASSERT_TRUE(DF_GetTable("Live", reply, false));
    Drain();

    // The file takes the sheet's name, not the table's "pics", and must equal the thumbnail sheet
    // byte for byte.
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_0s.png"), thumbs[0]);
    const MiniFrad stored = Stored("Live");
    uint16_t length = 0;
    const char* text = stored.GetCMintPtr(0, 1, length);
    ASSERT_NE(text, nullptr);
    Blocks::ImageCodeData code;
    // The code's header is binary and may hold zero bytes, so the string is built from the length.
    code.Set(std::string(text, length));
    EXPECT_TRUE(code.Drawable());
    EXPECT_EQ(code.sheetIndex, 0);
    EXPECT_EQ(code.path, path);
    const Blocks::RgbaImage sheet =
        Blocks::DecodeRgbaImage(reinterpret_cast<const unsigned char*>(thumbs[0].data()), thumbs[0].size());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(code.sheetWidth, sheet.width);
    EXPECT_EQ(code.sheetHeight, sheet.height);
}

} // namespace
} // namespace pipeline_test
