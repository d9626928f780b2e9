// Media cell codes: the fixed-width number texts, building image, thumbnail
// and 3-D object codes, and the tolerant readers every media cell goes through.
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Blocks;

namespace {

// The separator as a string, so that codes can be joined with +. It must stay above kCatCode,
// which is built from it when the program starts.
const std::string S(1, kMediaCodeSeparator);

// The worked example: a thumbnail covering (152, 62) to (302, 122) on sheet 3
// of 456 x 496 pixels, for the cell text photos/cat.png.
SpriteInfo CatSprite()
{
    SpriteInfo sprite;
    sprite.x0 = 152;
    sprite.y0 = 62;
    sprite.x1 = 302;
    sprite.y1 = 122;
    sprite.thumbWidth = 150;
    sprite.thumbHeight = 60;
    sprite.cellText = "photos/cat.png";
    return sprite;
}

// The corners are divided by the sheet size and rounded to four decimals: 152/456 = 0.3333, 62/496
// = 0.1250, 302/456 = 0.6623, 122/496 = 0.2460. Seven values of six characters, each with its
// separator, make 49 characters before the path.
const std::string kCatCode = "000003" + S + "0.3333" + S + "0.1250" + S + "0.6623" + S + "0.2460" + S + "000456" + S +
                             "000496" + S + "photos/cat.png" + S;

} // namespace

TEST(MediaCodeNumbers, IntegersFillToSixAndFractionsKeepFourDecimals)
{
    struct Case {
        int64_t value;
        const char* text;
    };
    // Six is the least width, not the greatest: a seventh digit is kept. The zeros go in front of
    // the minus sign, so -1 becomes 0000-1.
    for (const Case& c : {Case{0, "000000"}, Case{456, "000456"}, Case{-1, "0000-1"}, Case{123456, "123456"},
                          Case{1234567, "1234567"}})
        EXPECT_EQ(MediaCodeInt(c.value), c.text) << c.value;
    EXPECT_EQ(MediaCodeFraction(0.125f), "0.1250");
    EXPECT_EQ(MediaCodeFraction(0.0f), "0.0000");
    EXPECT_EQ(MediaCodeFraction(1.0f), "1.0000");
    // The sign comes on top of the six characters, so a negative fraction takes seven.
    EXPECT_EQ(MediaCodeFraction(-0.5f), "-0.5000");
}

TEST(MediaCodes, TheWorkedExampleIsBuiltAndReadBack)
{
    SpriteInfo sprite = CatSprite();
    EXPECT_EQ(sprite.GetImageCode(3, 456, 496), kCatCode);
    // Building the code also stores the sheet index in the sprite.
    EXPECT_EQ(sprite.sheetIndex, 3u);
    // The thumbnail code has the same seven values without separators or path, 42 characters that
    // can only be split by position.
    EXPECT_EQ(sprite.GetThumbCode(3, 456, 496), "0000030.33330.12500.66230.2460000456000496");

    ImageCodeData record;
    record.Set(kCatCode);
    EXPECT_EQ(record.sheetIndex, 3);
    // The record holds the rounded text value, not the exact 152/456.
    EXPECT_FLOAT_EQ(record.uMin, 0.3333f);
    EXPECT_FLOAT_EQ(record.vMin, 0.125f);
    EXPECT_FLOAT_EQ(record.uMax, 0.6623f);
    EXPECT_FLOAT_EQ(record.vMax, 0.246f);
    EXPECT_EQ(record.sheetWidth, 456);
    EXPECT_EQ(record.sheetHeight, 496);
    EXPECT_EQ(record.path, "photos/cat.png");
    EXPECT_TRUE(record.Drawable());

    // This reader hands out the texts unconverted, so leading and trailing zeros stay.
    std::string f[7];
    ParseImgCodeForSprite(kCatCode, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    EXPECT_EQ(std::vector<std::string>(f, f + 7), (std::vector<std::string>{"000003", "0.3333", "0.1250", "0.6623",
                                                                             "0.2460", "000456", "000496"}));
    std::string path = "stale";
    ParseImgCodeForPath(kCatCode, path);
    EXPECT_EQ(path, "photos/cat.png");

    // The fixed header and the path make the same code.
    std::string written(kImageCodeHeaderSize + record.path.size() + 1, '?');
    // The two writers fill separate parts of one buffer, which the caller must size for header,
    // path and a closing separator. A byte neither of them wrote would still be a question mark.
    record.WriteMetadata(written.data());
    record.WritePath(written.data());
    EXPECT_EQ(written, kCatCode);
    EXPECT_EQ(written.size(), record.path.size() + 50);
}

TEST(MediaCodes, ValuesWiderThanSixAreWrittenWholeButCutInTheFixedHeader)
{
    SpriteInfo sprite = CatSprite();
    // The seven-digit sheet index moves everything behind it by one character; the values are
    // still found because the reader goes by separators, not by position.
    const std::string code = sprite.GetImageCode(1234567, 456, 496);
    ImageCodeData record;
    record.Set(code);
    EXPECT_EQ(record.sheetIndex, 1234567);
    EXPECT_EQ(record.path, "photos/cat.png");

    char header[kImageCodeHeaderSize];
    record.WriteMetadata(header);
    // The fixed header has six characters for a value and keeps the leading ones, so 1234567 turns
    // into a different number.
    EXPECT_EQ(std::string(header, 6), "123456");
    record.uMin = -0.5f;
    record.WriteMetadata(header);
    EXPECT_EQ(std::string(header + 7, 6), "-0.500");
    // Cut values must not spill over their neighbours: the separators stay at 6, 13 and so on up
    // to 48.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(header[7 * k + 6], kMediaCodeSeparator) << k;
}

// The -1 of a cleared record does not survive the round trip, so a sheet index of 0 does not prove
// that there is a picture; Drawable has to say no here as well.
TEST(MediaCodes, AClearedRecordWrittenAndReadBackHasSheetZero)
{
    ImageCodeData cleared;
    char header[kImageCodeHeaderSize];
    cleared.WriteMetadata(header);
    EXPECT_EQ(std::string(header, 6), "0000-1");
    ImageCodeData back;
    back.Set(std::string(header, kImageCodeHeaderSize));
    EXPECT_EQ(back.sheetIndex, 0); // "0000-1" reads its leading zeros
    EXPECT_EQ(back.sheetWidth, 0);
    EXPECT_EQ(back.path, "");
    EXPECT_FALSE(back.Drawable());
}

TEST(MediaCodes, EmptyAndBareCodesLeaveTheRecordsCleared)
{
    // A text without separators is not taken for a path, even when it looks like one.
    for (const std::string& code : {std::string(), std::string("photos/cat.png")}) {
        ImageCodeData image;
        // Filled first, so that anything the second Set leaves behind would show.
        image.Set(kCatCode);
        image.Set(code);
        EXPECT_EQ(image.sheetIndex, -1) << code;
        EXPECT_EQ(image.path, "") << code;
        EXPECT_FALSE(image.Drawable());
        std::string path = "x";
        ParseImgCodeForPath(code, path);
        EXPECT_EQ(path, "");
    }
    FileCodeData file;
    file.Set("");
    EXPECT_EQ(file.sheetIndex, -1);
    EXPECT_EQ(file.path, "");
    std::string model = "m", settings = "s", image = "i";
    ParseObjCode("", model, settings, image);
    // The joined text is empty only if all three parts were emptied.
    EXPECT_EQ(model + settings + image, "");
}

TEST(MediaCodes, ReadersStopAtANulByte)
{
    ImageCodeData image;
    // The path starts right after the header and "photos" has six letters, so the byte replaced is
    // the slash.
    image.Set(std::string(kCatCode).replace(kImageCodeHeaderSize + 6, 1, 1, '\0'));
    EXPECT_EQ(image.path, "photos");
    image.Set(std::string("000003") + S + std::string(1, '\0') + "0.5" + S);
    EXPECT_EQ(image.sheetIndex, 3);
    EXPECT_EQ(image.uMin, 0.0f);

    FileCodeData file;
    // The zero byte sits inside the preview path, so the thumbnail part behind it is not reached
    // and the sheet index stays -1.
    file.Set(std::string("a.pdf|P:b") + std::string(1, '\0') + "c.png|T:000001");
    EXPECT_EQ(file.previewPath, "b");
    EXPECT_EQ(file.sheetIndex, -1);
}

// Image codes differ here from file codes, whose readers turn backslashes into slashes.
TEST(MediaCodes, ImagePathsKeepTheirBackslashes)
{
    SpriteInfo sprite = CatSprite();
    sprite.cellText = "C:\\img\\a.png";
    ImageCodeData record;
    record.Set(sprite.GetImageCode(0, 456, 496));
    EXPECT_EQ(record.path, "C:\\img\\a.png");
}

TEST(MediaCodes, ARefilledRecordReusesItsPath)
{
    ImageCodeData record;
    record.Set(kCatCode);
    // An unchanged address shows that filling the record again with the same code did not move the
    // path to a new buffer.
    const char* storage = record.path.data();
    for (int i = 0; i < 3; ++i) {
        record.Set(kCatCode);
        EXPECT_EQ(record.path.data(), storage);
    }
}

TEST(MediaCodes, TheDefaultThumbCodeReadsAsSheetZeroAndIsNotDrawn)
{
    const std::string& code = MediaIngester::DefaultThumbCode;
    ASSERT_EQ(code.size(), 45u);
    EXPECT_EQ(code, "|T:" + std::string(42, '0'));
    FileCodeData file;
    const char* end = file.SetThumb(code.c_str());
    // The reader returns the place just behind what it took: three characters of tag and 42 of
    // values.
    EXPECT_EQ(end, code.c_str() + 45);
    EXPECT_EQ(file.sheetIndex, 0);
    EXPECT_EQ(file.sheetWidth, 0);
    EXPECT_EQ(file.uMax, 0.0f);
    EXPECT_FALSE(file.Drawable());

    const char* other = "|P:x";
    // When the text starts with another part's tag, each reader returns the pointer it was given,
    // which tells the caller that nothing was taken.
    EXPECT_EQ(file.SetThumb(other), other);
    EXPECT_EQ(file.SetPreviewPath(code.c_str()), code.c_str());
}

// The expected result of reading one file code; a sheet of -1 means that the code had no thumbnail
// part.
struct FileCodeCase {
    const char* name;
    std::string code;
    std::string path;
    std::string preview;
    int32_t sheet;
    int32_t width;
    bool drawable;
};

class FileCodeTest : public ::testing::TestWithParam<FileCodeCase> {};

TEST_P(FileCodeTest, ReadsPathPreviewAndThumbnail)
{
    const FileCodeCase& c = GetParam();
    FileCodeData file;
    // Path, preview and thumbnail are all filled beforehand, so a part missing from the next code
    // must come back cleared.
    file.Set("stale|P:old|T:0000050.10000.10000.20000.2000000100000100");
    file.Set(c.code);
    EXPECT_EQ(file.path, c.path);
    EXPECT_EQ(file.previewPath, c.preview);
    EXPECT_EQ(file.sheetIndex, c.sheet);
    EXPECT_EQ(file.sheetWidth, c.width);
    EXPECT_EQ(file.Drawable(), c.drawable);
}

// A thumbnail ends early at the next separator and its unread values are zero. That is why the
// second thumbnail in SecondThumbnailReplacesTheFirst leaves width 0 and not the 10 of the first.
// The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCodeTest,
    ::testing::Values(
        FileCodeCase{"PathOnly", "report.pdf", "report.pdf", "", -1, 0, false},
        FileCodeCase{"BackslashesBecomeSlashes", "C:\\data\\a.pdf|P:C:\\p\\b.png", "C:/data/a.pdf", "C:/p/b.png", -1,
                     0, false},
        FileCodeCase{"ThumbnailCutShortByAPreview", "a.txt|T:000001|P:b.png", "a.txt", "b.png", 1, 0, false},
        FileCodeCase{"EmptyPreviewThenThumbnail", "a.pdf|P:|T:0000020.00000.00000.50000.5000000100000040", "a.pdf",
                     "", 2, 100, true},
        FileCodeCase{"FullThumbnail", "p.png|T:0000000.00000.00001.00001.0000000150000060", "p.png", "", 0, 150,
                     true},
        FileCodeCase{"TwoPreviewsAreJoined", "a|P:x|P:y", "a", "xy", -1, 0, false},
        FileCodeCase{"SecondThumbnailReplacesTheFirst",
                     "a|T:0000010.00000.00001.00001.0000000010000001|T:000009", "a", "", 9, 0, false},
        FileCodeCase{"UnknownPartsArePassedOver", "a|X:zz|P:q.png", "a", "q.png", -1, 0, false},
        FileCodeCase{"DefaultThumbCode", "a.png|T:000000000000000000000000000000000000000000", "a.png", "", 0, 0,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaCodes, ObjectCodesKeepTheImageCodeWhole)
{
    // Both separators are written even when settings and image are empty.
    EXPECT_EQ(MakeObjCode("m.gltf", "", ""), "m.gltf" + S + S);
    std::string model, settings, image;
    ParseObjCode("m.gltf" + S + S, model, settings, image);
    EXPECT_EQ(model, "m.gltf");
    EXPECT_EQ(settings, "");
    EXPECT_EQ(image, "");

    // The image code contains the same separator, so the parser may split only at the first two
    // and must take all the rest as the image.
    const std::string code = MakeObjCode("m.gltf", "1,2,3", kCatCode);
    ParseObjCode(code, model, settings, image);
    EXPECT_EQ(model, "m.gltf");
    EXPECT_EQ(settings, "1,2,3");
    EXPECT_EQ(image, kCatCode);
    ImageCodeData record;
    record.Set(image);
    EXPECT_TRUE(record.Drawable());
}

// Thumbnail values are read in steps of six characters, so one extra digit spoils all that
// follows: the sheet index loses its 7, the next value starts with it, and the height is read from
// 600049 instead of 000496.
TEST(MediaCodes, AThumbnailValueOfSevenCharactersShiftsTheRest)
{
    SpriteInfo sprite = CatSprite();
    const std::string thumb = sprite.GetThumbCode(1234567, 456, 496);
    ASSERT_EQ(thumb.size(), 43u);
    FileCodeData file;
    file.Set("a.png|T:" + thumb);
    EXPECT_EQ(file.sheetIndex, 123456);
    EXPECT_NE(file.sheetHeight, 496);
}

TEST(ThumbnailInset, TakesTheMarginOffButKeepsAPixelCentred)
{
    struct Case {
        MediaRect fit;
        MediaRect want;
    };
    // Each axis is treated on its own with a margin of 1.5. Height 2.5 less 3 would be negative,
    // so one pixel is kept around the middle 100.25, from 99.75 to 100.75. In the fourth case the
    // width of 0.5 stays, while the height of 4 shrinks to exactly 1.
    const Case cases[] = {
        {{10, 20, 160, 80}, {11.5f, 21.5f, 158.5f, 78.5f}}, // room for the margin
        {{0, 99.5f, 150, 100.5f}, {1.5f, 99.5f, 148.5f, 100.5f}}, // one pixel high stays one pixel
        {{0, 99, 150, 101.5f}, {1.5f, 99.75f, 148.5f, 100.75f}}, // 2.5 high: the margin would leave less
        {{5, 5, 5.5f, 9}, {5, 6.5f, 5.5f, 7.5f}}, // thinner than a pixel keeps what it had
        {{7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        const MediaRect got = ThumbnailInset(c.fit, 1.5f);
        EXPECT_FLOAT_EQ(got.x0, c.want.x0) << c.fit.x0 << "," << c.fit.y0;
        EXPECT_FLOAT_EQ(got.y0, c.want.y0) << c.fit.x0 << "," << c.fit.y0;
        EXPECT_FLOAT_EQ(got.x1, c.want.x1) << c.fit.x0 << "," << c.fit.y0;
        EXPECT_FLOAT_EQ(got.y1, c.want.y1) << c.fit.x0 << "," << c.fit.y0;
    }
}
