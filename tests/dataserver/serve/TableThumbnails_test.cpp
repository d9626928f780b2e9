// A table with an image column uploaded as the program uploads it (its rows,
// then the image files as "ADF"), and got back as a live sheet gets it: the
// reply carries the thumbnail sheets as "Thumbs" and each image cell points
// at its thumbnail on them, as the import's own cells do.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "media/ImageFiles.h"
#include "media/MediaCodes.h"

namespace {

using dstest::Answer;

// The type UploadRows gives the "picture" column, beside TypeBigInt for "n".
constexpr int32_t kImageColumn = 7;

// A solid image of one colour, as PNG bytes.
std::string SolidPng(int width, int height, unsigned char red)
{
    // Four bytes a pixel, zeroed by the vector, so green and blue stay 0: 100 x 40 takes 16000
    // bytes. Both sides are widened before the multiplication so that it is not done in int.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 3] = 255;
    }
    return Blocks::EncodeRgbaPng(pixels.data(), width, height);
}

// The code the upload writes for an image: the sprite part zeroed, the server path.
std::string UploadedCode(const std::string& path)
{
    Blocks::ImageCodeData zero;
    zero.sheetIndex = 0;
    // The string must have the header's full length before WriteMetadata writes into its bytes.
    // The path follows right after the header and the separator closes the code.
    std::string code(Blocks::kImageCodeHeaderSize, '\0');
    zero.WriteMetadata(code.data());
    return code + path + Blocks::kMediaCodeSeparator;
}

class TableThumbnails : public dstest::ServerOnBothStores {
protected:
    // The fields that name a table, for requests that start from nothing. UploadRows adds the same
    // ones to a stream that already holds its rows.
    ByteStream Target(const std::string& table)
    {
        ByteStream request;
        request.AddString("DBAlias", "tarvo");
        request.AddString("DBName", "main");
        request.AddString("TableName", table);
        return request;
    }
    // Row i holds its own number and codes[i], so a test can find a cell again in what GetBack
    // returns by the same index.
    void UploadRows(const std::vector<std::string>& codes)
    {
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < codes.size(); ++i)
            rows.push_back({std::to_string(i), codes[i]});
        const MiniFrad table = dstest::MakeTable({"n", "picture"}, {TypeBigInt, kImageColumn}, rows);
        ByteStream request = table.GetViewByteStream(0, table.NbRows, "");
        request.AddString("DBAlias", "tarvo");
        request.AddString("DBName", "main");
        request.AddString("TableName", "pictures");
        request.AddBool("Overwrite", true);
        const Answer answer = Ask("UDF", std::move(request));
        // A failed ASSERT leaves only this helper, not the test. The tests go on to GetBack and
        // assert the number of codes before they index them.
        ASSERT_TRUE(answer.ok) << answer.detail;
    }
    void UploadImages(const std::vector<std::string>& paths, const std::vector<std::string>& files)
    {
        ByteStream request = Target("pictures");
        // Columns count from 0: this is "picture", the one GetBack reads with GetCMintPtr(r, 1,
        // ...).
        request.AddInt32("Col", 1);
        request.AddChar("Type", 'I');
        // "Dst" and "Images" run in parallel: path i is the server path of file i, so both must
        // have the same length and order.
        request.AddStringVector("Dst", paths);
        std::vector<const void*> addresses;
        std::vector<uint64_t> sizes;
        for (const std::string& file : files) {
            // These point into the caller's strings, which outlive the request because the call
            // waits for its answer.
            addresses.push_back(file.data());
            sizes.push_back(file.size());
        }
        request.AddBufferVector("Images", addresses, sizes);
        const Answer answer = Ask("ADF", std::move(request));
        ASSERT_TRUE(answer.ok) << answer.detail;
    }
    // The reply's image codes, parsed, and its sheets, decoded.
    void GetBack(std::vector<Blocks::ImageCodeData>& codes, std::vector<Blocks::RgbaImage>& sheets)
    {
        const Answer answer = Ask("GTP", Target("pictures"));
        ASSERT_TRUE(answer.ok) << answer.detail;
        MiniFrad table;
        ASSERT_TRUE(table.Load(answer.reply.get(), false));
        for (int64_t r = 0; r < table.NbRows; ++r) {
            uint16_t length = 0;
            const char* text = table.GetCMintPtr(r, 1, length);
            codes.emplace_back();
            // The length goes along because the header is binary and may hold zero bytes, where a
            // plain C string would end. A null cell pointer is replaced by "", since std::string
            // must not be built from null.
            codes.back().Set(std::string(text ? text : "", length));
        }
        std::vector<const char*> thumbs;
        std::vector<uint64_t> sizes;
        // The result is not checked: a reply without "Thumbs" is a valid outcome, and it shows as
        // no sheets.
        answer.reply->GetBufferVector("Thumbs", thumbs, sizes);
        for (size_t i = 0; i < thumbs.size(); ++i)
            sheets.push_back(Blocks::DecodeRgbaImage(reinterpret_cast<const unsigned char*>(thumbs[i]), sizes[i]));
    }
};

TEST_P(TableThumbnails, ImageCellsComeBackPointingAtTheirThumbnails)
{
    ASSERT_TRUE(SignInAsAdmin());
    const std::string wide = SolidPng(100, 40, 200), tall = SolidPng(30, 90, 90);
    // Rows 0 and 4 name the same file, row 1 a file that is never uploaded, and row 3 one whose
    // bytes are not an image.
    UploadRows({UploadedCode("/_default/wide.png"), UploadedCode("/_default/missing.png"),
                UploadedCode("/_default/tall.png"), UploadedCode("/_default/broken.png"),
                UploadedCode("/_default/wide.png")});
    // The broken file is the 8 bytes of the PNG signature and 10 of text, 18 in all: it begins as
    // a PNG but cannot be decoded. The upload as a whole must still succeed.
    UploadImages({"/_default/wide.png", "/_default/tall.png", "/_default/broken.png"},
                 {wide, tall, std::string("\x89PNG\r\n\x1a\nnot really", 18)});

    std::vector<Blocks::ImageCodeData> codes;
    std::vector<Blocks::RgbaImage> sheets;
    GetBack(codes, sheets);
    ASSERT_EQ(codes.size(), 5u);
    ASSERT_EQ(sheets.size(), 1u) << "two thumbnails fit one sheet";
    ASSERT_TRUE(sheets[0]) << "the sheet is a PNG";
    const Blocks::RgbaImage& sheet = sheets[0];

    // Fitted into the 150 x 60 box: 100 x 40 becomes 150 x 60, 30 x 90 becomes 20 x 60.
    const struct {
        // The smaller of 150 / width and 60 / height is the scale, so small images grow: 1.5 for
        // the wide one, 60 / 90 for the tall one.
        size_t row;
        int width, height;
        unsigned char red;
    } drawn[] = {{0, 150, 60, 200}, {2, 20, 60, 90}, {4, 150, 60, 200}};
    for (const auto& c : drawn) {
        const Blocks::ImageCodeData& code = codes[c.row];
        SCOPED_TRACE(c.row);
        EXPECT_TRUE(code.Drawable());
        EXPECT_EQ(code.sheetIndex, 0);
        EXPECT_EQ(code.sheetWidth, sheet.width);
        EXPECT_EQ(code.sheetHeight, sheet.height);
        // The code keeps the edges as fractions of the sheet. They are rounded back to whole
        // pixels, as plain truncation could land one pixel short.
        const int x0 = static_cast<int>(std::lround(code.uMin * sheet.width));
        const int y0 = static_cast<int>(std::lround(code.vMin * sheet.height));
        EXPECT_EQ(std::lround(code.uMax * sheet.width) - x0, c.width);
        EXPECT_EQ(std::lround(code.vMax * sheet.height) - y0, c.height);
        // The middle of the thumbnail has the image's colour.
        const size_t at = (static_cast<size_t>(y0 + c.height / 2) * static_cast<size_t>(sheet.width) +
                           static_cast<size_t>(x0 + c.width / 2)) * 4;
        // The offset is (row * sheet width + column) * 4, so it is the red byte and 3 further on
        // is the alpha. The middle is read because scaling may blend the pixels at the edges.
        EXPECT_EQ(sheet.pixels.get()[at], c.red);
        EXPECT_EQ(sheet.pixels.get()[at + 3], 255);
    }
    EXPECT_EQ(codes[0].path, "/_default/wide.png") << "the path stays as uploaded";
    EXPECT_EQ(codes[0].uMin, codes[4].uMin) << "one file, one thumbnail";
    // Different left edges: the two thumbnails do not start in the same column of the sheet.
    EXPECT_NE(codes[0].uMin, codes[2].uMin);
    for (size_t row : {size_t(1), size_t(3)}) {
        EXPECT_FALSE(codes[row].Drawable()) << "row " << row << ": no file, or one that does not decode";
        EXPECT_EQ(codes[row].path, row == 1 ? "/_default/missing.png" : "/_default/broken.png");
    }
}

TEST_P(TableThumbnails, ATableWithoutImagesHasNoThumbs)
{
    ASSERT_TRUE(SignInAsAdmin());
    // No UploadImages follows, so the cell names a file the server never received.
    UploadRows({UploadedCode("/_default/none.png")});
    std::vector<Blocks::ImageCodeData> codes;
    std::vector<Blocks::RgbaImage> sheets;
    GetBack(codes, sheets);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_FALSE(codes[0].Drawable());
    EXPECT_TRUE(sheets.empty());
}

// The files' server paths come from the peer; they are keys of the store,
// never paths on the server's disk, so none can reach outside its folder.
TEST_P(TableThumbnails, AFilesServerPathNeverNamesAFileOnTheServer)
{
    ASSERT_TRUE(SignInAsAdmin());
    const std::filesystem::path outside = folder.parent_path() / "escaped.png";
    // A file left by an earlier run would fail the check below; removing one that is not there is
    // no error.
    std::filesystem::remove(outside);
    // Climbing from the root, from a relative path, from inside a folder and with backslashes,
    // then a name of 3005 characters, longer than common file systems take.
    const std::vector<std::string> paths = {"/../escaped.png", "../../escaped.png", "/_default/../../escaped.png",
                                            "\\..\\..\\escaped.png", "/" + std::string(3000, 'x') + ".png"};
    std::vector<std::string> codes;
    for (const std::string& path : paths)
        codes.push_back(UploadedCode(path));
    UploadRows(codes);
    UploadImages(paths, std::vector<std::string>(paths.size(), SolidPng(10, 10, 50)));
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The folder itself is searched too: a path cut down to its last part would leave an
    // "escaped.png" inside it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();

    std::vector<Blocks::ImageCodeData> back;
    std::vector<Blocks::RgbaImage> sheets;
    GetBack(back, sheets);
    ASSERT_EQ(back.size(), paths.size());
    // Each 10 x 10 image grows to 60 x 60, and all five paths share one sheet.
    EXPECT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(back[0].Drawable()) << "an odd path is still only a name for its file";
}

INSTANTIATE_TEST_SUITE_P(Stores, TableThumbnails,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
