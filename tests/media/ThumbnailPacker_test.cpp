// The thumbnail packer: sprite rectangles, margins, square sprites and centre
// points on the sheets it writes; the ".img" dictionary read back; lookups by
// id and position; and the sets it refuses to load.
#include "MediaTestImages.h"
#include "support/TestEnv.h"

#include "data/values/ByteStream.h"
#include "media/ImageFiles.h"
#include "media/ThumbnailPacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using Blocks::ThumbnailPacker;
using mediatest::PngPixel;
using mediatest::PngSize;
using mediatest::WritePng;
namespace fs = std::filesystem;

namespace {

using Thumb = ThumbnailPacker::ThumbData;

// Packs small generated images into sheets and checks the packer's lists, the pixels on disk and
// the set read back from its dictionary. PackFolder supplies the images and an output folder that
// does not exist yet; PackImages fills idList, imgList and imgData, which share one index, and
// writes the sheets beside the dictionary. ReadImages then rebuilds the same state in a second
// packer, or must leave it empty when a set is refused. Values flattens a record into seven
// numbers, so that one comparison covers the sheet, the rectangle and the centre point.
std::vector<int32_t> Values(const Thumb& t) { return {t.sheet, t.x, t.y, t.width, t.height, t.centerX, t.centerY}; }

struct PackFolder {
    fs::path images = tarvo::test::ScratchDir("packer-images");
    // The "set" folder below the scratch directory is not created here, so a test can tell from
    // its existence whether the packer wrote anything.
    fs::path out = tarvo::test::ScratchDir("packer-out") / "set";

    std::string Image(const std::string& name, int w, int h, uint32_t rgba = 0x3366CCFF) const
    {
        return WritePng(images / name, w, h, rgba).string();
    }
    // This name and the dictionary's depend on the base name "m", which the tests have to pass to
    // PackImages for the two helpers to find the files.
    fs::path SheetFile(int n) const { return out / ("m_" + std::to_string(n) + ".png"); }
    std::string Dictionary() const { return (out / "m.img").string(); }
};

} // namespace

TEST(ThumbnailPacker, CentreOffsetsComeFromTheEndOfTheStem)
{
    struct Case {
        const char* stem;
        int32_t x, y;
    };
    // A number counts as x only with an underscore in front, so "12_30" keeps just its y. In
    // "pin_5" the part before the number is no number, and then y is dropped as well. Further
    // parts in front do no harm: "a_b_1_2" gives 1 and 2.
    for (const Case& c : {Case{"pin_12_30", 12, 30}, Case{"_12_30", 12, 30}, Case{"12_30", -1, 30}, Case{"pin_5", -1, -1},
                          Case{"pin", -1, -1}, Case{"a__7", -1, -1}, Case{"pin_1x_2", -1, -1}, Case{"", -1, -1},
                          Case{"a_b_1_2", 1, 2}}) {
        // The start value is one that no case expects, so a function that left its outputs alone
        // would fail; -1 has to be written by the call itself.
        int32_t x = 99, y = 99;
        ThumbnailPacker::ParseCenterOffset(c.stem, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.stem;
    }
}

TEST(ThumbnailPacker, NothingToPackWritesNoFile)
{
    PackFolder f;
    ThumbnailPacker packer;
    // An empty list and a list whose only file is missing must end the same way.
    for (const std::vector<std::string>& files : {std::vector<std::string>{},
                                                  std::vector<std::string>{(f.images / "none.png").string()}}) {
        packer.PackImages(files, f.out.string(), "m", {});
        EXPECT_TRUE(packer.idList.empty());
        EXPECT_TRUE(packer.sheets.empty());
        // The names are recorded even though nothing was packed and the folder itself was not
        // made.
        EXPECT_EQ(packer.folder, f.out.string());
        EXPECT_EQ(packer.baseName, "m");
        EXPECT_FALSE(fs::exists(f.out));
    }
}

TEST(ThumbnailPacker, IdsFollowTheFileListCountingSkippedFiles)
{
    PackFolder f;
    const std::string a = f.Image("a.png", 4, 4), b = f.Image("b.png", 4, 4);
    ThumbnailPacker packer;
    // Ids go by position in the given list. The missing second file uses up "im", so b still gets
    // "ib", and the fourth file, for which no id is left, goes by its path.
    packer.PackImages({a, (f.images / "missing.png").string(), b, a}, f.out.string(), "m", {"ia", "im", "ib"});
    EXPECT_EQ(packer.idList, (std::vector<std::string>{"ia", "ib", a}));
    EXPECT_EQ(packer.imgList, (std::vector<std::string>{a, b, a}));
    ASSERT_EQ(packer.imgData.size(), 3u);
    // The result is an index into the packed lists, from which the missing file is absent: 2 here,
    // although the file was fourth in the call.
    EXPECT_EQ(packer.FindSprite(a), 2);
    EXPECT_EQ(packer.FindSprite("im"), -1);
}

TEST(ThumbnailPacker, OneImageSitsInsideItsMarginRing)
{
    PackFolder f;
    ThumbnailPacker packer;
    packer.PackImages({f.Image("one.png", 100, 50, 0x102030FF)}, f.out.string(), "m", {});
    ASSERT_EQ(packer.sheets.size(), 1u);
    EXPECT_EQ(packer.sheets[0].sheet, 0);
    // One margin pixel on every side turns 100 x 50 into 102 x 52, and the sheet is cut down to
    // that.
    EXPECT_EQ(PngSize(f.SheetFile(0)), std::make_pair(102, 52));
    // The stored rectangle includes the margin, so it starts at 0, 0 and not at the first image
    // pixel. The two -1 say that the file name gives no centre point.
    EXPECT_EQ(Values(packer.imgData[0]), (std::vector<int32_t>{0, 0, 0, 102, 52, -1, -1}));
    // The opposite corners of the sheet belong to the margin, opaque white by default. The image
    // itself covers columns 1 to 100 and rows 1 to 50, whose corners are checked next.
    EXPECT_EQ(PngPixel(f.SheetFile(0), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PngPixel(f.SheetFile(0), 101, 51), 0xFFFFFFFFu);
    EXPECT_EQ(PngPixel(f.SheetFile(0), 1, 1), 0x102030FFu);
    EXPECT_EQ(PngPixel(f.SheetFile(0), 100, 50), 0x102030FFu);
    EXPECT_TRUE(fs::exists(f.Dictionary()));
}

TEST(ThumbnailPacker, SquareSpritesCentreTheImage)
{
    PackFolder f;
    ThumbnailPacker packer;
    packer.squareSprites = true;
    // Three bytes without an alpha; packing is expected to add 255, so that the margin comes out
    // opaque.
    packer.background = {0, 0, 0};
    packer.PackImages({f.Image("wide.png", 30, 10, 0xAA0000FF), f.Image("odd.png", 30, 9, 0x00AA00FF)},
                      f.out.string(), "m", {});
    EXPECT_EQ(packer.background, (std::vector<unsigned char>{0, 0, 0, 255}));
    // Positions are taken from the records, because the test does not fix which of the two images
    // is placed first.
    for (size_t i = 0; i < 2; ++i) {
        const Thumb& t = packer.imgData[i];
        EXPECT_EQ(t.width, 32);
        EXPECT_EQ(t.height, 32);
        const uint32_t colour = i == 0 ? 0xAA0000FFu : 0x00AA00FFu;
        // The longer side of 30 and the margins make a square of 32. The 10 rows of the first
        // image start at row 11, with 11 rows above and below; the 9 rows of the second start
        // there too, and the spare row falls below.
        EXPECT_EQ(PngPixel(f.SheetFile(0), t.x + 1, t.y + 11), colour) << i;
        EXPECT_EQ(PngPixel(f.SheetFile(0), t.x + 1, t.y + 10), 0x000000FFu) << i;
    }
}

TEST(ThumbnailPacker, CentrePointsIncludeMarginAndCentring)
{
    PackFolder f;
    struct Case {
        const char* name;
        bool square;
        int32_t x, y;
    };
    // The margin adds 1, so 15, 40 becomes 16, 41. In a square of 48 the 32 wide image also moves
    // right by 8, which gives 24. An x of 40 lies beyond the width and is dropped alone, while 32,
    // equal to the width, is still allowed.
    for (const Case& c : {Case{"pin_15_40.png", false, 16, 41}, Case{"pin_15_40.png", true, 24, 41},
                          Case{"pin_40_5.png", false, -1, 6}, Case{"pin_32_0.png", false, 33, 1}}) {
        ThumbnailPacker packer;
        packer.squareSprites = c.square;
        packer.PackImages({f.Image(c.name, 32, 48)}, f.out.string(), "m", {});
        ASSERT_EQ(packer.imgData.size(), 1u);
        EXPECT_EQ(std::make_pair(packer.imgData[0].centerX, packer.imgData[0].centerY), std::make_pair(c.x, c.y))
            << c.name << (c.square ? " square" : "");
    }
}

TEST(ThumbnailPacker, ImagesThatDoNotFitContinueOnNewSheets)
{
    PackFolder f;
    // With its margins the image takes 522, so two next to each other would need 1044 and each
    // copy ends up on a sheet of its own.
    const std::string big = f.Image("big.png", 520, 520);
    ThumbnailPacker packer;
    packer.PackImages({big, big, big}, f.out.string(), "m", {});
    ASSERT_EQ(packer.sheets.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        // Naming the same file three times gives three records, placed in the order of the list.
        EXPECT_EQ(packer.imgData[static_cast<size_t>(s)].sheet, s);
        EXPECT_EQ(PngSize(f.SheetFile(s)), std::make_pair(522, 522));
    }
    EXPECT_EQ(packer.GetSpriteSheets(),
              (std::vector<std::string>{f.SheetFile(0).string(), f.SheetFile(1).string(), f.SheetFile(2).string()}));
}

TEST(ThumbnailPacker, AnImageLargerThanASheetIsNeverPlacedAndPackingEnds)
{
    PackFolder f;
    ThumbnailPacker packer;
    packer.sheetWidth = packer.sheetHeight = 64;
    const std::string wide = f.Image("wide.png", 100, 10), small = f.Image("small.png", 10, 10);
    // With margins this makes 64, exactly the side of a sheet, and still fits. The wide image
    // comes to 102 and can fit on no sheet, however many are started.
    const std::string edge = f.Image("edge.png", 62, 62);
    packer.PackImages({wide, small, edge}, f.out.string(), "m", {});
    // An image that was not placed keeps its entry, with -1 in all seven fields, so that the
    // indexes of the lists still agree.
    EXPECT_EQ(Values(packer.imgData[0]), std::vector<int32_t>(7, -1));
    // The 64 x 64 rectangle exactly fills a sheet of its own.
    EXPECT_EQ(packer.imgData[1].sheet + packer.imgData[2].sheet, 1);
    EXPECT_EQ(packer.imgData[2].width, 64);
    EXPECT_EQ(packer.sheets.size(), 2u);
    // Packing stops once nothing more can be placed, instead of opening a third sheet for the wide
    // image.
    EXPECT_FALSE(fs::exists(f.SheetFile(2)));
    std::string sheet;
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(packer.GetSpriteByName(wide, sheet, x, y, w, h));
    EXPECT_TRUE(packer.GetSpriteByName(small, sheet, x, y, w, h));
}

TEST(ThumbnailPacker, UnreadableImagesAreListedButNotPlaced)
{
    PackFolder f;
    const std::string good = f.Image("good.png", 8, 8);
    const std::string bad = tarvo::test::WriteFile(f.images / "bad.png", "not a png").string();
    // A proper PNG one pixel over the side limit, so it is turned away for its size and not for
    // its content as bad.png is.
    const std::string huge = f.Image("huge.png", Blocks::kMaxImageSide + 1, 1);
    ThumbnailPacker packer;
    packer.sheetWidth = 20000;
    packer.PackImages({bad, good, huge}, f.out.string(), "m", {});
    EXPECT_EQ(Values(packer.imgData[0]), std::vector<int32_t>(7, -1));
    EXPECT_EQ(Values(packer.imgData[2]), std::vector<int32_t>(7, -1));
    std::string sheet = "untouched";
    int32_t x = 7, y = 7, w = 7, h = 7;
    EXPECT_FALSE(packer.GetSpriteByName(bad, sheet, x, y, w, h));
    // A lookup that fails must leave the caller's variables as they were, which is why they start
    // with values no sprite would give.
    EXPECT_EQ(sheet, "untouched");
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(packer.GetSpriteByName(good, sheet, x, y, w, h));
    EXPECT_EQ(sheet, f.SheetFile(0).string());
    // The 8 x 8 image is reported with its margins, just as it is stored.
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), (std::vector<int32_t>{0, 0, 10, 10}));
    // The set names a sheet -1 that never exists, so it does not load again.
    ThumbnailPacker reader;
    EXPECT_FALSE(reader.ReadImages(f.Dictionary()));
    EXPECT_TRUE(reader.idList.empty());
}

TEST(ThumbnailPacker, ASheetThatCannotBeWrittenIsLoggedAndItsSpritesAreNotFound)
{
    PackFolder f;
    fs::create_directories(f.SheetFile(0)); // a folder where the sheet should go
    ThumbnailPacker packer;
    const std::string a = f.Image("a.png", 8, 8);
    tarvo::test::StdoutCapture capture;
    packer.PackImages({a}, f.out.string(), "m", {});
    EXPECT_NE(capture.Text().find("Failed to write sprite sheet"), std::string::npos);
    // The dictionary is written all the same, and the record goes on naming sheet 0.
    EXPECT_TRUE(fs::exists(f.Dictionary()));
    EXPECT_EQ(packer.imgData[0].sheet, 0);
    EXPECT_TRUE(fs::is_directory(f.SheetFile(0)));
    // The folder in its place exists, but it is no sheet: reading the set back
    // gives a sheet of no size.
    ThumbnailPacker reader;
    ASSERT_TRUE(reader.ReadImages(f.Dictionary()));
    EXPECT_EQ(reader.sheets[0].width, 0);
    EXPECT_EQ(reader.sheets[0].height, 0);
}

TEST(ThumbnailPacker, PackedSetsReadBackTheSame)
{
    PackFolder f;
    ThumbnailPacker packer;
    // Small sheets force a split. With margins the twelve rectangles below cover 16434 pixels, and
    // a sheet of 128 x 128 has 16384, so at least two are needed.
    packer.sheetWidth = packer.sheetHeight = 128;
    std::vector<std::string> files;
    // Sizes run from 20 x 40 to 53 x 29, so a mix-up of records or of width and height would show.
    // The "_2_3" in the names gives every record a centre point to carry through the file.
    for (int i = 0; i < 12; ++i)
        files.push_back(f.Image("i" + std::to_string(i) + "_2_3.png", 20 + 3 * i, 40 - i));
    // Two equal ids for the first two files; the other ten go by their paths.
    packer.PackImages(files, f.out.string(), "m", {"first", "first"});
    ASSERT_GE(packer.sheets.size(), 2u);

    ThumbnailPacker reader;
    ASSERT_TRUE(reader.ReadImages(f.Dictionary()));
    EXPECT_EQ(reader.folder, f.out.string());
    EXPECT_EQ(reader.baseName, "m");
    EXPECT_EQ(reader.idList, packer.idList);
    EXPECT_EQ(reader.imgList, packer.imgList);
    ASSERT_EQ(reader.imgData.size(), packer.imgData.size());
    for (size_t i = 0; i < reader.imgData.size(); ++i)
        EXPECT_EQ(Values(reader.imgData[i]), Values(packer.imgData[i])) << i;
    ASSERT_EQ(reader.sheets.size(), packer.sheets.size());
    // The dictionary has ids, paths and sprite records, so equal sheet sizes here mean that the
    // reader got them from the sheet files.
    for (size_t s = 0; s < reader.sheets.size(); ++s) {
        EXPECT_EQ(reader.sheets[s].sheet, packer.sheets[s].sheet);
        EXPECT_EQ(reader.sheets[s].width, packer.sheets[s].width);
        EXPECT_EQ(reader.sheets[s].height, packer.sheets[s].height);
    }
    EXPECT_EQ(reader.GetSpriteSheets(), packer.GetSpriteSheets());
    EXPECT_EQ(reader.FindSprite("first"), 0); // two entries with one id: the first
    EXPECT_TRUE(reader.Equivalent(files));
}

TEST(ThumbnailPacker, LookupsByPositionAndAfterASheetIsDeleted)
{
    PackFolder f;
    ThumbnailPacker packer;
    // A 30 x 30 image takes 32 with its margins, so one fits on a sheet of 40 and the second has
    // to go to sheet 1.
    packer.sheetWidth = packer.sheetHeight = 40;
    const std::string a = f.Image("a.png", 30, 30), b = f.Image("b.png", 30, 30);
    packer.PackImages({a, b}, f.out.string(), "m", {});
    ASSERT_EQ(packer.sheets.size(), 2u);
    std::string sheet = "untouched";
    int32_t x = -5, y = -5, w = -5, h = -5;
    // Two sprites have the indexes 0 and 1, so 2 and -1 lie just outside on either side; both must
    // fail without touching the outputs.
    EXPECT_FALSE(packer.GetSpriteByIndex(2, sheet, x, y, w, h));
    EXPECT_FALSE(packer.GetSpriteByIndex(-1, sheet, x, y, w, h));
    EXPECT_EQ(sheet, "untouched");
    EXPECT_TRUE(packer.GetSpriteByIndex(1, sheet, x, y, w, h));
    EXPECT_EQ(sheet, f.SheetFile(1).string());

    fs::remove(f.SheetFile(1));
    // The lookup checks for the sheet file at the time of the call, so b is lost with sheet 1
    // while a, on sheet 0, is still found.
    EXPECT_FALSE(packer.GetSpriteByName(b, sheet, x, y, w, h));
    EXPECT_TRUE(packer.GetSpriteByName(a, sheet, x, y, w, h));
    // The list of sheets comes from the packer's own records and still names the deleted file.
    EXPECT_EQ(packer.GetSpriteSheets().size(), 2u);
    ThumbnailPacker reader;
    // A set with a missing sheet is refused as a whole, although one of its sprites could still be
    // shown.
    EXPECT_FALSE(reader.ReadImages(f.Dictionary()));
    EXPECT_TRUE(reader.idList.empty());
    EXPECT_TRUE(reader.folder.empty());
}

TEST(ThumbnailPacker, EquivalenceComparesFormattedPathsInOrder)
{
    PackFolder f;
    const std::string a = f.Image("a.png", 4, 4), b = f.Image("b.png", 4, 4);
    ThumbnailPacker packer;
    // A packer that holds nothing matches an empty list.
    EXPECT_TRUE(packer.Equivalent({}));
    packer.PackImages({a, b}, f.out.string(), "m", {});
    std::string backslashed = a;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // Slashes and backslashes count as the same separator, since paths are brought to one form
    // before they are compared. A changed order or a shorter list is still a difference.
    EXPECT_TRUE(packer.Equivalent({backslashed, b}));
    EXPECT_FALSE(packer.Equivalent({b, a}));
    EXPECT_FALSE(packer.Equivalent({a}));
}

TEST(ThumbnailPackerRead, RefusedDictionariesLeaveThePackerEmpty)
{
    PackFolder f;
    ThumbnailPacker packer;
    packer.PackImages({f.Image("a.png", 4, 4)}, f.out.string(), "m", {});
    // A copy of a good dictionary with the same stem, so its sheet is there and the upper-case
    // ending alone sets it apart.
    fs::copy_file(f.Dictionary(), f.out / "m.IMG");
    tarvo::test::WriteFile(f.out / "junk.img", "not a stream");

    // Writes a dictionary whose three lists can differ in length. Records passed in take the place
    // of the default ones, which all lie on sheet 0, and the data count is then not used.
    auto save = [&](const std::string& name, size_t ids, size_t images, size_t data, std::vector<Thumb> thumbs = {}) {
        ByteStream stream(false);
        stream.AddStringVector("IDList", std::vector<std::string>(ids, "id"));
        stream.AddStringVector("ImgList", std::vector<std::string>(images, "p.png"));
        if (thumbs.empty())
            thumbs.resize(data, Thumb{0, 0, 0, 4, 4, -1, -1});
        stream.AddStructVector("ImgData", thumbs);
        stream.Save((f.out / name).string());
        return (f.out / name).string();
    };
    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{"Empty", ""}, Case{"Missing", (f.out / "none.img").string()},
                          Case{"ExtensionCase", (f.out / "m.IMG").string()},
                          Case{"NotAStream", (f.out / "junk.img").string()},
                          Case{"FewerIds", save("ids.img", 1, 2, 2)}, Case{"FewerData", save("data.img", 2, 2, 1)},
                          Case{"SheetGap", save("gap.img", 2, 2, 2, {Thumb{0, 0, 0, 4, 4, -1, -1},
                                                                     Thumb{2, 0, 0, 4, 4, -1, -1}})}}) {
        ThumbnailPacker reader;
        // The reader is filled with another set first, so the checks below show that a refusal
        // also clears what was loaded before.
        reader.PackImages({f.Image("x.png", 4, 4)}, (f.out / "other").string(), "x", {});
        EXPECT_FALSE(reader.ReadImages(c.path)) << c.name;
        EXPECT_TRUE(reader.idList.empty() && reader.imgList.empty() && reader.imgData.empty()) << c.name;
        EXPECT_TRUE(reader.sheets.empty()) << c.name;
    }
    // Sheets 0 and 2 exist beside the gap dictionary: still refused.
    fs::copy_file(f.SheetFile(0), f.out / "gap_0.png");
    // With both named sheets on disk, the unused number 1 between them is what is left to refuse.
    fs::copy_file(f.SheetFile(0), f.out / "gap_2.png");
    ThumbnailPacker reader;
    EXPECT_FALSE(reader.ReadImages((f.out / "gap.img").string()));
}

TEST(ThumbnailPackerRead, ADictionaryOfEmptyRecordsIsAnEmptySet)
{
    PackFolder f;
    // The fixture does not make this folder and PackImages is not called here, so the test has to
    // make it before saving.
    fs::create_directories(f.out);
    ByteStream stream(false);
    stream.AddStringVector("IDList", {});
    stream.AddStringVector("ImgList", {});
    stream.AddStructVector("ImgData", std::vector<Thumb>{});
    stream.Save(f.Dictionary());
    ThumbnailPacker reader;
    // Empty lists of equal length are a valid set, unlike the dictionaries refused above, and no
    // sheet file is needed for it.
    EXPECT_TRUE(reader.ReadImages(f.Dictionary()));
    EXPECT_TRUE(reader.GetSpriteSheets().empty());
    // The base name comes from the dictionary's file name, as the stream holds no such entry.
    EXPECT_EQ(reader.baseName, "m");
}

TEST(ThumbnailPacker, ListImageFilesKeepsPngAndJpegFilesOnly)
{
    PackFolder f;
    const fs::path folder = tarvo::test::ScratchDir("packer-list");
    // The content is not an image, so the listing can go by the ending alone. The upper-case
    // "d.PNG" is left out, unlike in the ingester, which accepts "B.PNG".
    for (const char* name : {"a.png", "b.jpg", "c.jpeg", "d.PNG", "e.txt"})
        tarvo::test::WriteFile(folder / name, "x");
    // A folder with an image ending, to show that only files are listed.
    fs::create_directories(folder / "sub.png");
    std::vector<std::string> files = ThumbnailPacker::ListImageFiles(folder.string());
    // Directory iteration has no fixed order, so the result is sorted before it is compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{(folder / "a.png").string(), (folder / "b.jpg").string(),
                                               (folder / "c.jpeg").string()}));
    // A path to a file and a path to nothing both give an empty list and no exception.
    EXPECT_TRUE(ThumbnailPacker::ListImageFiles((folder / "a.png").string()).empty());
    EXPECT_TRUE(ThumbnailPacker::ListImageFiles((folder / "none").string()).empty());
}
