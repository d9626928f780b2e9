// The media ingester: thumbnail sizes and job ranges, the codes it leaves for
// each kind of media cell, sprite sheets on disk, and the cells it refuses
// (paths leaving the imported file's folder, oversized images, sheets that
// cannot be written).
#include "MediaTestImages.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include "core/system/ch_ThreadPool.h"
#include "media/MediaCodes.h"
#include "media/ImageFiles.h"
#include "media/MediaIngester.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace Blocks;
using mediatest::MediaTable;
using mediatest::PngSize;
using mediatest::WritePng;
namespace fs = std::filesystem;

namespace {

// Runs the media ingester over small tables built in the tests and compares what it leaves behind:
// cell codes, sheet files, printed and traced lines, and skip counts. A test that needs files
// makes an IngestFolder, writes images below its src folder, describes the cells in a MediaTable
// and hands both to the ingester. Results are then read back by row and column, with ImageCode
// turning a code's text into fields. The thread pool is shared through SetTPOOL, so the folder
// that installed it has to outlive the run. The size, job range and message tests need no folder
// and call the functions directly.
constexpr int32_t kImage = 7;
constexpr int32_t kObject = 10;
constexpr int32_t kFile = 11;
const std::string kIngestSeparator(1, kMediaCodeSeparator);

// A scratch folder holding the imported file's place ("in.csv") and the
// dataframe's output folder, with a pool installed for the packing jobs.
struct IngestFolder {
    // Declared first because source and out are built from it, and members are initialised in the
    // order of declaration.
    fs::path root = tarvo::test::ScratchDir("media");
    fs::path source = root / "src" / "in.csv";
    fs::path out = root / "out";
    // The fixture owns the pool; SetTPOOL gets a plain pointer to it, which is why the destructor
    // has to withdraw that pointer.
    std::unique_ptr<ch_ThreadPool> pool = std::make_unique<ch_ThreadPool>(4);

    IngestFolder()
    {
        fs::create_directories(source.parent_path());
        fs::create_directories(out);
        SetTPOOL(pool.get());
    }
    // Withdraws the pool before its threads are joined, so that nothing can fetch a pool that is
    // shutting down. Both steps come before the members are destroyed.
    ~IngestFolder()
    {
        SetTPOOL(nullptr);
        pool->JoinThreads();
    }
    fs::path Src(const std::string& name) const { return source.parent_path() / name; }
    // The "df" is the dataframe name that Ingest passes on, so sheet 0 is expected at
    // out/df_0s.png. Changing one without the other breaks the existence checks.
    fs::path Sheet(int n) const { return out / ("df_" + std::to_string(n) + "s.png"); }

    // Runs the ingester and returns what it printed.
    // What a run printed (cells it skipped, files it could not write) and
    // what it traced (its progress).
    struct Output {
        std::string printed;
        std::string traced;
    };
    // An empty folder argument means the fixture's own out folder; a test passes another one to
    // make writing the sheets fail.
    Output Ingest(MediaIngester& ingester, const MediaTable& table, const fs::path& folder = {}) const
    {
        tarvo::test::StdoutCapture capture;
        Output result;
        {
            // The trace capture has its own inner scope, so its text must be taken before the
            // closing brace ends it. The outer capture goes on until the printed text is read.
            tarvo::test::DebugTraceCapture traces;
            // The offsets inside table.columns count from the start of this source text, and the
            // columns point into vectors of the table, so the table has to stay alive and
            // unchanged during the call.
            ingester.ProcessList(table.source.data(), table.columns, table.Rows(), source.string(), "df",
                                 (folder.empty() ? out : folder).string());
            result.traced = traces.Text();
        }
        result.printed = capture.Text();
        return result;
    }
};

// Gives a one-column table of any length from a single file. Repeated cells still count as
// separate thumbnails, which lets the tests fill sheets without writing many images.
std::vector<std::vector<std::string>> SameCell(const std::string& cell, int rows)
{
    return std::vector<std::vector<std::string>>(static_cast<size_t>(rows), {cell});
}

ImageCodeData ImageCode(const std::string& code)
{
    ImageCodeData record;
    record.Set(code);
    return record;
}

// Ingests a table of one IMAGE cell naming a new width x height PNG.
void IngestOneImage(const IngestFolder& f, MediaIngester& ingester, const std::string& name, int width, int height,
                    uint32_t rgba = 0xFF0000FF)
{
    WritePng(f.Src(name), width, height, rgba);
    // This table is gone when the function returns, so callers may look only at what the ingester
    // keeps itself, such as its codes, sprites and skips.
    MediaTable table({kImage}, {{name}});
    f.Ingest(ingester, table);
}

} // namespace

TEST(MediaIngesterSizes, FitBoxScalesIntoTheBoxKeepingTheAspect)
{
    struct Case {
        int w, h, fitW, fitH;
    };
    // The smaller of the two side ratios decides. For 300 x 100 these are 0.5 and 0.6, so 0.5
    // gives 150 x 50; 50 x 20 grows by 3 to fill the box. For 1000 x 1 the factor 0.15 leaves a
    // height of 0.15, which becomes 0.
    for (const Case& c : {Case{50, 20, 150, 60}, Case{300, 100, 150, 50}, Case{1000, 1, 150, 0},
                          Case{100, 100, 60, 60}, Case{150, 60, 150, 60}, Case{1, 1000, 0, 60}})
        EXPECT_EQ(MediaIngester::FitBox({c.w, c.h}, {150, 60}), std::make_pair(c.fitW, c.fitH))
            << c.w << " x " << c.h;
}

TEST(MediaIngesterSizes, JobRangesFollowTheSheetsAndTheMachine)
{
    using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
    // Ranges are half open and join without gaps. A hundred images at 24 a sheet need five sheets,
    // since four hold 96, so there are five ranges of 20 although the last argument is 16.
    EXPECT_EQ(MediaIngester::JobRanges(100, 24, 16), (Ranges{{0, 20}, {20, 40}, {40, 60}, {60, 80}, {80, 100}}));
    // The same 49 images need three sheets, but with a last argument of 4 they are split only in
    // two, as 25 and 24; with 2 or 1 they stay in one range.
    EXPECT_EQ(MediaIngester::JobRanges(49, 24, 4), (Ranges{{0, 25}, {25, 49}}));
    EXPECT_EQ(MediaIngester::JobRanges(49, 24, 2), (Ranges{{0, 49}}));
    EXPECT_EQ(MediaIngester::JobRanges(49, 24, 1), (Ranges{{0, 49}}));
    // Here the three sheets set the number of ranges. As 49 is 3 x 16 + 1, the odd image goes to
    // the first range, which makes 17, 16 and 16.
    EXPECT_EQ(MediaIngester::JobRanges(49, 24, 16), (Ranges{{0, 17}, {17, 33}, {33, 49}}));
}

TEST(MediaIngesterSizes, SettingsThatCannotPackEverySheetAreRefused)
{
    MediaSettings settings;
    EXPECT_TRUE(settings.Valid());
    settings.spritesPerSheet = 25; // 3 x 8 boxes of 152 x 62 fit 500 x 500
    EXPECT_FALSE(settings.Valid());
    settings = MediaSettings{};
    // With a margin pixel on both sides a 499 wide box takes 501, so not even one fits across a
    // sheet of 500.
    settings.thumbnailBox[0] = 499;
    EXPECT_FALSE(settings.Valid());
    EXPECT_FALSE(MediaIngester::InstallSettings(settings));
    // A refused install must change nothing: an ingester made afterwards still starts with the
    // default width of 150, not 499.
    EXPECT_EQ(MediaIngester().settings.thumbnailBox[0], 150);
}

TEST(MediaIngester, MissingImagesGiveSkipLinesAndNoSheet)
{
    IngestFolder f;
    // The second row holds cells that ask for no thumbnail, a blank one and a document without a
    // preview. They must print nothing, so exactly two skip lines are expected.
    MediaTable table({kImage, kFile}, {{"nope.png", "gone.jpg"}, {"", "report.pdf"}});
    MediaIngester ingester;
    const auto out = f.Ingest(ingester, table);
    EXPECT_EQ(out.printed,
              "    skip image ingest for r: 0, c: 0 -- " + f.Src("nope.png").string() + " path does not exist\n"
              "    skip image ingest for r: 0, c: 1 -- " + f.Src("gone.jpg").string() + " path does not exist\n");
    // The tail of the trace is not fixed text, so the comparison below takes it from the actual
    // output and checks only what comes before it. This assertion guards the substr call, which
    // would throw if the marker were not found.
    ASSERT_NE(out.traced.find("    Finished Packing Thumbnails: "), std::string::npos) << out.traced;
    EXPECT_EQ(out.traced, "Ingesting Media Columns\n"
                          "    Running single thread\n" + out.traced.substr(out.traced.find("    Finished")));
    EXPECT_EQ(ingester.Code(0, 0), "");
    // A file cell that names an image gets this bare marker even when the image is missing, while
    // the image column stays empty and so does the document below.
    EXPECT_EQ(ingester.Code(0, 1), "|T:");
    EXPECT_EQ(ingester.Code(1, 1), "");
    EXPECT_FALSE(fs::exists(f.Sheet(0)));
}

TEST(MediaIngester, ImageCellsGetTheirThumbnailOnASheet)
{
    IngestFolder f;
    WritePng(f.Src("img/a.png"), 30, 12, 0xFF0000FF);
    WritePng(f.Src("B.PNG"), 10, 10, 0x00FF00FF);
    // The quotes around a name must be dropped and an upper-case ending must still count as an
    // image. The lone quote is the edge case of the stripping: its first and last characters are
    // the same one, so there are not two to remove.
    MediaTable table({kImage}, {{"\"img/a.png\""}, {"B.PNG"}, {"\""}});
    MediaIngester ingester;
    f.Ingest(ingester, table);

    const ImageCodeData a = ImageCode(ingester.Code(0, 0));
    ASSERT_TRUE(a.Drawable()) << ingester.Code(0, 0);
    EXPECT_EQ(a.path, "img/a.png");
    EXPECT_EQ(a.sheetIndex, 0);
    const ImageCodeData b = ImageCode(ingester.Code(1, 0));
    ASSERT_TRUE(b.Drawable());
    EXPECT_EQ(b.path, "B.PNG");
    EXPECT_EQ(ingester.Code(2, 0), "");

    // Both on one sheet as large as the two rectangles with their margins.
    ASSERT_TRUE(fs::exists(f.Sheet(0)));
    const auto [w, h] = PngSize(f.Sheet(0));
    EXPECT_EQ(w, a.sheetWidth);
    EXPECT_EQ(h, a.sheetHeight);
    // Turns the fractions back into pixels. Adding 0.5 before the cast rounds to nearest, because
    // a product such as 149.99999 would otherwise be cut to 149.
    const int x0 = static_cast<int>(a.uMin * w + 0.5f), y0 = static_cast<int>(a.vMin * h + 0.5f);
    const int x1 = static_cast<int>(a.uMax * w + 0.5f), y1 = static_cast<int>(a.vMax * h + 0.5f);
    // The 30 x 12 image grows by 5 in both directions and fills the 150 x 60 box exactly.
    EXPECT_EQ(x1 - x0, 150);
    EXPECT_EQ(y1 - y0, 60);
    EXPECT_EQ(mediatest::PngPixel(f.Sheet(0), x0 + 5, y0 + 5), 0xFF0000FFu);
    // The maximum is exclusive, so x1 is the first column to the right of the thumbnail. PngPixel
    // also returns 0 for a file it cannot read, but the check before this one has already read the
    // same sheet.
    EXPECT_EQ(mediatest::PngPixel(f.Sheet(0), x1, y0), 0u); // the margin stays transparent
}

TEST(MediaIngester, ALeadingSlashFallsBackToTheSourceFolder)
{
    IngestFolder f;
    WritePng(f.Src("pics/c.png"), 8, 8);
    MediaTable table({kImage}, {{"/pics/c.png"}});
    MediaIngester ingester;
    f.Ingest(ingester, table);
    const ImageCodeData c = ImageCode(ingester.Code(0, 0));
    EXPECT_TRUE(c.Drawable());
    // The code keeps the text of the cell, slash included, and not the place where the file was
    // found.
    EXPECT_EQ(c.path, "/pics/c.png");
}

TEST(MediaIngester, PathsAreConfinedToTheImportedFilesFolder)
{
    IngestFolder f;
    // The files outside really exist, so a cell is refused for where it points and not because
    // nothing is there.
    const fs::path outside = WritePng(f.root / "outside.png", 8, 8);
    // A bare relative name must be looked up beside the imported file, not in the directory the
    // tests run from; this file would be found if the working directory counted.
    WritePng(fs::current_path() / "media_ingester_cwd.png", 8, 8);
    // The link sits inside the source folder but leads to its parent. The text of
    // "link/outside.png" has no ".." in it, so the way out shows only once the link is resolved.
    fs::create_directory_symlink(f.root, f.Src("link"));
    MediaTable table({kImage},
                     {{"../outside.png"}, {outside.string()}, {"link/outside.png"}, {"media_ingester_cwd.png"},
                      {"sub/../../outside.png"}});
    MediaIngester ingester;
    const std::string out = f.Ingest(ingester, table).printed;
    // This file lies outside the scratch folder, so it is removed as soon as the run is over and
    // before the checks.
    fs::remove(fs::current_path() / "media_ingester_cwd.png");
    for (unsigned long r = 0; r < table.Rows(); ++r) {
        EXPECT_EQ(ingester.Code(r, 0), "") << r;
        EXPECT_NE(out.find("skip image ingest for r: " + std::to_string(r) + ", c: 0"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(f.Sheet(0)));
}

TEST(MediaIngester, ImagesOverTheSideLimitAreSkippedBeforeDecoding)
{
    IngestFolder f;
    WritePng(f.Src("wide.png"), kMaxImageSide + 1, 1);
    // Exactly at the limit is still accepted; one pixel more, as in the file above, is not.
    WritePng(f.Src("edge.png"), kMaxImageSide, 1);
    MediaTable table({kImage, kFile}, {{"wide.png", "wide.png"}, {"edge.png", ""}});
    MediaIngester ingester;
    f.Ingest(ingester, table);
    // The oversized file is named in two columns, yet neither cell is queued as a sprite, so only
    // edge.png is left here.
    EXPECT_EQ(ingester.sprites.size(), 1u);
    EXPECT_EQ(ingester.Code(0, 0), "");
    EXPECT_EQ(ingester.Code(0, 1), "|T:"); // stored with the default thumbnail code
    // Only the path is compared. The limit is at least 8000, as a later test ingests an image that
    // wide, so one pixel of height shrinks to under 0.02 and the thumbnail has no area to draw.
    EXPECT_EQ(ImageCode(ingester.Code(1, 0)).path, "edge.png");
}

TEST(MediaIngester, FileCellsTakeTheirThumbnailFromAPreviewOrTheImage)
{
    IngestFolder f;
    WritePng(f.Src("prev.png"), 40, 20);
    WritePng(f.Src("photo.Jpeg.png"), 40, 20);
    // A document with a preview, one without, an image that serves as its own preview, an image
    // name with other text behind the bar, and a preview that does not exist.
    MediaTable table({kFile}, {{"report.pdf|P:prev.png"}, {"report.pdf"}, {"photo.Jpeg.png"}, {"a.jpg|x"},
                               {"notes.txt|P:missing.png"}});
    MediaIngester ingester;
    f.Ingest(ingester, table);

    const std::string& withPreview = ingester.Code(0, 0);
    ASSERT_EQ(withPreview.size(), 45u) << withPreview;
    FileCodeData file;
    // For a file cell the ingester's code is only the part to append, so the original cell text
    // has to be put in front before it can be parsed.
    file.Set("report.pdf|P:prev.png" + withPreview);
    EXPECT_EQ(file.previewPath, "prev.png");
    EXPECT_TRUE(file.Drawable());
    EXPECT_EQ(ingester.Code(1, 0), "");
    // The length equals that of the preview cell although the two image names have 8 and 14
    // characters, so the name is not part of the added code.
    EXPECT_EQ(ingester.Code(2, 0).size(), 45u);
    EXPECT_EQ(ingester.Code(3, 0), ""); // the extension test stops at the first '|'
    EXPECT_EQ(ingester.Code(4, 0), "|T:");
}

TEST(MediaIngester, ObjectCellsKeepModelAndSettingsAndAddTheImageCode)
{
    IngestFolder f;
    // The ingest accepts this empty JSON object as a model, so no real geometry is needed to test
    // the codes.
    tarvo::test::WriteFile(f.Src("m.gltf"), "{}");
    WritePng(f.Src("t.png"), 20, 20);
    // The fields of a cell are model, image, then settings, parted by bars. The rows cover a full
    // cell, a model alone, a missing model and an empty image field with a setting behind it.
    MediaTable table({kObject}, {{"m.gltf|t.png|1|2|3"}, {"m.gltf"}, {"missing.gltf|t.png"}, {"m.gltf||x"}});
    MediaIngester ingester;
    const std::string out = f.Ingest(ingester, table).printed;

    std::string model, settings, image;
    // The order changes on the way: the cell has the image second, the code has it last, after the
    // settings, which come back joined by commas.
    ParseObjCode(ingester.Code(0, 0), model, settings, image);
    EXPECT_EQ(model, "m.gltf");
    EXPECT_EQ(settings, "1,2,3");
    const ImageCodeData thumb = ImageCode(image);
    EXPECT_TRUE(thumb.Drawable());
    EXPECT_EQ(thumb.path, "t.png");
    // Both separators stay when settings and image are empty, so that a reader can still split the
    // code into three parts.
    EXPECT_EQ(ingester.Code(1, 0), "m.gltf" + kIngestSeparator + kIngestSeparator);
    // Without its model the whole cell gets no code, even though t.png exists and could have had a
    // thumbnail.
    EXPECT_EQ(ingester.Code(2, 0), "");
    EXPECT_NE(out.find("    skip gltf ingest for r: 2, c: 0 -- missing.gltf path does not exist\n"), std::string::npos);
    EXPECT_EQ(ingester.Code(3, 0), "m.gltf" + kIngestSeparator + "x" + kIngestSeparator);
}

TEST(MediaIngester, AOnePixelHighImageGetsAnEmptyRectangle)
{
    IngestFolder f;
    MediaIngester ingester;
    IngestOneImage(f, ingester, "line.png", 1000, 1);
    // The image is kept as a sprite despite its height of 0, which is how its cell still gets a
    // code with the path in it.
    ASSERT_EQ(ingester.sprites.size(), 1u);
    EXPECT_EQ(ingester.sprites[0].thumbWidth, 150);
    EXPECT_EQ(ingester.sprites[0].thumbHeight, 0);
    const ImageCodeData code = ImageCode(ingester.Code(0, 0));
    EXPECT_EQ(code.path, "line.png");
    EXPECT_EQ(code.vMin, code.vMax);
    EXPECT_FALSE(code.Drawable());
}

TEST(MediaIngester, FortyEightThumbnailsStayOnTheCallingThreadFortyNineRunAsJobs)
{
    IngestFolder f;
    WritePng(f.Src("p.png"), 16, 16);
    // 48 thumbnails fill exactly two sheets of 24 and one more needs a third, so the two runs lie
    // on either side of the switch to jobs.
    for (int rows : {48, 49}) {
        MediaTable table({kImage}, SameCell("p.png", rows));
        MediaIngester ingester;
        const std::string out = f.Ingest(ingester, table).traced;
        if (rows == 48)
            EXPECT_NE(out.find("    Running single thread\n"), std::string::npos) << out;
        else
            EXPECT_NE(out.find("    Running multiple threads: "), std::string::npos) << out;
        for (unsigned long r = 0; r < table.Rows(); ++r) {
            const ImageCodeData code = ImageCode(ingester.Code(r, 0));
            ASSERT_TRUE(code.Drawable()) << rows << " row " << r;
            // Which sheet a row lands on is not fixed here; the test follows the index in the
            // row's own code and asks for that file.
            EXPECT_TRUE(fs::exists(f.Sheet(code.sheetIndex))) << code.sheetIndex;
        }
    }
}

TEST(MediaIngester, TwentyFiveThumbnailsFillOneSheetAndStartAnother)
{
    IngestFolder f;
    // Already the size of the thumbnail box, so each sprite takes the full 152 x 62 with its
    // margins and the sheet sizes below can be worked out by hand.
    WritePng(f.Src("p.png"), 150, 60);
    MediaTable table({kImage}, SameCell("p.png", 25));
    MediaIngester ingester;
    f.Ingest(ingester, table);
    int onSheet[2] = {0, 0};
    for (unsigned long r = 0; r < 25; ++r) {
        const ImageCodeData code = ImageCode(ingester.Code(r, 0));
        // Stops the test before the index is used on an array of two counters.
        ASSERT_TRUE(code.sheetIndex == 0 || code.sheetIndex == 1) << ingester.Code(r, 0);
        ++onSheet[code.sheetIndex];
    }
    EXPECT_EQ(onSheet[0], 24);
    EXPECT_EQ(onSheet[1], 1);
    // Sheets are cut to the area in use: three columns by eight rows give 456 x 496 and not 500 x
    // 500, and the single sprite left over gives 152 x 62.
    EXPECT_EQ(PngSize(f.Sheet(0)), std::make_pair(3 * 152, 8 * 62));
    EXPECT_EQ(PngSize(f.Sheet(1)), std::make_pair(152, 62));
}

TEST(MediaIngester, ASheetThatCannotBeWrittenLeavesItsCellsWithoutThumbnails)
{
    IngestFolder f;
    WritePng(f.Src("p.png"), 16, 16);
    MediaTable table({kImage, kFile, kObject}, {{"p.png", "p.png", "p.png|p.png"}});
    MediaIngester ingester;
    // The ingester must not create this path, otherwise the write would succeed and the test would
    // show nothing.
    const fs::path missing = f.root / "no" / "such" / "folder";
    const std::string out = f.Ingest(ingester, table, missing).printed;
    EXPECT_NE(out.find("failed to write sprite sheet"), std::string::npos) << out;
    // Each kind of cell falls back to the code it has without a thumbnail: nothing, the bare
    // marker, or the model with two separators.
    EXPECT_EQ(ingester.Code(0, 0), "");
    EXPECT_EQ(ingester.Code(0, 1), "|T:");
    EXPECT_EQ(ingester.Code(0, 2), "p.png" + kIngestSeparator + kIngestSeparator);
}

TEST(MediaIngester, AnImageRemovedBeforePackingIsLeftOutQuietly)
{
    IngestFolder f;
    WritePng(f.Src("p.png"), 16, 16);
    MediaTable table({kImage}, {{"p.png"}});
    MediaIngester ingester;
    f.Ingest(ingester, table);
    // Besides proving that the image works, this full run leaves the folders and the dataframe
    // name in the ingester. The two stage calls below take none of these as arguments and depend
    // on them.
    ASSERT_TRUE(ImageCode(ingester.Code(0, 0)).Drawable());
    // The old sheet has to go, or the last check would find it and could not tell whether the
    // second packing wrote anything.
    fs::remove(f.Sheet(0));

    // The ingest stage again, then the file goes before the packing stage.
    ingester.codes.assign(1, std::string());
    ingester.sprites.clear();
    // Numbering starts over, so a sheet written by the second packing would have the very name
    // that is checked at the end.
    ingester.nextSheetIndex = 0;
    ingester.GetImageData("p.png", 0, 0);
    ASSERT_EQ(ingester.sprites.size(), 1u);
    fs::remove(f.Src("p.png"));
    // The range is half open, so this packs the one sprite at index 0.
    ingester.ProcessSpriteList(0, 1);
    EXPECT_EQ(ingester.Code(0, 0), "");
    EXPECT_FALSE(fs::exists(f.Sheet(0)));
}

TEST(MediaIngester, PackingFromInsideThePoolsOnlyWorkerEnds)
{
    // The converter runs in a pool job; with one worker, jobs it pushes could
    // never start, so the calling thread must be able to finish alone.
    IngestFolder f;
    WritePng(f.Src("p.png"), 16, 16);
    ch_ThreadPool single(1);
    SetTPOOL(&single);
    // Sixty rows are above the 48 that stay on the calling thread, so this table would normally be
    // split into jobs.
    MediaTable table({kImage}, SameCell("p.png", 60));
    MediaIngester ingester;
    std::future<void> done = single.PushJob([&] {
        ingester.ProcessList(table.source.data(), table.columns, table.Rows(), f.source.string(), "df",
                             f.out.string());
    });
    // A bounded wait turns a deadlock into a failed test instead of a run that hangs.
    ASSERT_EQ(done.wait_for(tarvo::test::kHangBound), std::future_status::ready);
    // Rethrows an exception stored by the job, which would otherwise pass unseen.
    done.get();
    // The fixture's pool is put back before the local one is joined, so the shared pointer never
    // refers to a pool that is ending.
    SetTPOOL(f.pool.get());
    single.JoinThreads();
    for (unsigned long r = 0; r < table.Rows(); ++r)
        EXPECT_TRUE(ImageCode(ingester.Code(r, 0)).Drawable()) << r;
}

namespace {

// One file of every kind an image cell can name, in a table of one IMAGE
// column: what shows and what is counted, and why.
struct SkipFixture {
    // The order matters to the test that uses this list: the first two files get thumbnails, the
    // other six do not, and the message names the earliest of those. The last one is left
    // unwritten on purpose.
    std::vector<std::string> cells = {"a.png",       "b.jpg",     "c.bmp",      "d.gif",
                                      "empty.png",   "short.png", "random.png", "missing.png"};

    explicit SkipFixture(const IngestFolder& f)
    {
        WritePng(f.Src("a.png"), 40, 20);
        std::vector<unsigned char> rgb(32 * 16 * 3, 200);
        stbi_write_jpg(f.Src("b.jpg").string().c_str(), 32, 16, 3, rgb.data(), 90);
        stbi_write_bmp(f.Src("c.bmp").string().c_str(), 32, 16, 3, rgb.data());
        // A 1 x 1 GIF: header, screen, a two-colour table, one image block.
        const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                     ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};
        tarvo::test::WriteFile(f.Src("d.gif"), std::string(reinterpret_cast<const char*>(gif), sizeof gif));
        tarvo::test::WriteFile(f.Src("empty.png"), "");
        // A header that reads with pixel data cut off: refused only when decoded.
        const fs::path whole = WritePng(f.Src("whole.png"), 64, 64, 0x123456FF);
        std::string bytes = tarvo::test::ReadFile(whole);
        // The signature and header chunk of a PNG take 33 bytes, so the size can still be read
        // from these 60, while most of the pixel data is gone.
        tarvo::test::WriteFile(f.Src("short.png"), bytes.substr(0, 60));
        std::string noise(300, '\0');
        // A formula instead of a random source gives the same bytes on every run. The first is 13,
        // while a PNG starts with 137, so the content cannot pass for one.
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919u + 13u) & 0xFF);
        tarvo::test::WriteFile(f.Src("random.png"), noise);
    }
};

} // namespace

TEST(MediaIngesterSkips, EveryFileWithoutAThumbnailIsCountedByItsReason)
{
    IngestFolder f;
    SkipFixture fixture(f);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& cell : fixture.cells)
        rows.push_back({cell});
    MediaTable table({kImage}, rows);
    MediaIngester ingester;
    f.Ingest(ingester, table);

    EXPECT_TRUE(ImageCode(ingester.Code(0, 0)).Drawable());
    EXPECT_TRUE(ImageCode(ingester.Code(1, 0)).Drawable());
    for (unsigned long r = 2; r < table.Rows(); ++r)
        EXPECT_EQ(ingester.Code(r, 0), "") << fixture.cells[r]; // the cells stay as they were
    const MediaSkipReport& skips = ingester.Skips();
    EXPECT_EQ(skips.Count(MediaSkipReason::NotFound), 1u);
    // The BMP and the GIF are sound images but of kinds that are not taken; the empty, cut-off and
    // noise files have the right ending and fail on their content. With the missing one that makes
    // 2 + 3 + 1 = 6.
    EXPECT_EQ(skips.Count(MediaSkipReason::NotAnImage), 2u);
    EXPECT_EQ(skips.Count(MediaSkipReason::Unreadable), 3u);
    EXPECT_EQ(skips.Total(), 6u);
    // Rows are counted from 1 in the message, so c.bmp at index 2 is row 3. The dots show that
    // more files follow.
    EXPECT_EQ(skips.Message(), "6 media files have no thumbnail: 1 not found, 2 not a supported image kind, "
                               "3 could not be read. First: c.bmp (row 3, not a supported image kind), ...");

    // A later run starts its count again.
    MediaTable good({kImage}, {{"a.png"}, {"b.jpg"}});
    f.Ingest(ingester, good);
    EXPECT_EQ(ingester.Skips().Total(), 0u);
    EXPECT_EQ(ingester.Skips().Message(), "");
}

TEST(MediaIngesterSkips, TheFileNamedIsTheEarliestRowWhicheverStageFoundIt)
{
    IngestFolder f;
    SkipFixture fixture(f);
    // The cut-off file fails only while packing, after the missing one was counted.
    MediaTable table({kImage, kFile}, {{"", "x.pdf"}, {"short.png", ""}, {"missing.png", "notes.txt|P:short.png"}});
    MediaIngester ingester;
    f.Ingest(ingester, table);
    // The cut-off file is counted twice, once as an image and once as a preview, while x.pdf is
    // not counted because it asks for no thumbnail. The lowest row is named, not the first failure
    // found.
    EXPECT_EQ(ingester.Skips().Message(), "3 media files have no thumbnail: 1 not found, 2 could not be read. "
                                          "First: short.png (row 2, could not be read), ...");
    EXPECT_EQ(ingester.Code(2, 1), "|T:");
}

TEST(MediaIngesterSkips, OneFileIsNamedAloneAndEachRemainingReasonIsWorded)
{
    MediaSkipReport report;
    report.Add(4, 0, "far/away.png", MediaSkipReason::OutsideFolder);
    EXPECT_EQ(report.Message(), "1 media file has no thumbnail: 1 outside the imported file's folder. "
                                "First: far/away.png (row 5, outside the imported file's folder)");
    // Row 0 comes before the row 4 added earlier, so the file named in the message changes; row 9,
    // added next, does not change it again.
    report.Add(0, 1, "thin.png", MediaSkipReason::TooThin);
    report.Add(9, 0, "lost.png", MediaSkipReason::SheetNotWritten);
    EXPECT_EQ(report.Message(), "3 media files have no thumbnail: 1 outside the imported file's folder, "
                                "1 too thin for a thumbnail, 1 sprite sheet could not be written. "
                                "First: thin.png (row 1, too thin for a thumbnail), ...");
}

TEST(MediaIngesterSkips, ThinImagesAndUnwrittenSheetsAreCounted)
{
    IngestFolder f;
    WritePng(f.Src("line.png"), 1000, 1);
    WritePng(f.Src("ok.png"), 20, 20);
    // No out.png exists above the source folder, yet it is counted as outside and not as missing,
    // so the place is judged before existence.
    MediaTable thin({kImage}, {{"line.png"}, {"ok.png"}, {"../out.png"}});
    MediaIngester ingester;
    f.Ingest(ingester, thin);
    EXPECT_EQ(ingester.Skips().Count(MediaSkipReason::TooThin), 1u);
    EXPECT_EQ(ingester.Skips().Count(MediaSkipReason::OutsideFolder), 1u);
    EXPECT_EQ(ingester.Skips().Total(), 2u);

    MediaTable one({kImage}, {{"ok.png"}});
    f.Ingest(ingester, one, f.root / "no" / "such" / "folder");
    EXPECT_EQ(ingester.Skips().Count(MediaSkipReason::SheetNotWritten), 1u);
    // Just one: the two skips of the run before must not be carried over.
    EXPECT_EQ(ingester.Skips().Total(), 1u);
}

TEST(MediaIngester, AVeryWideImageKeepsAOnePixelThumbnailThatShows)
{
    IngestFolder f;
    MediaIngester ingester;
    IngestOneImage(f, ingester, "wide.png", 8000, 40, 0x00FF00FF);
    ASSERT_EQ(ingester.sprites.size(), 1u);
    EXPECT_EQ(ingester.sprites[0].thumbWidth, 150);
    // The factor is 150 / 8000 = 0.01875, which makes the height 0.75 and rounds up to 1. The 1000
    // x 1 image in the earlier test comes to 0.15 and rounds down to 0.
    EXPECT_EQ(ingester.sprites[0].thumbHeight, 1);
    const ImageCodeData code = ImageCode(ingester.Code(0, 0));
    ASSERT_TRUE(code.Drawable());
    EXPECT_NEAR((code.vMax - code.vMin) * static_cast<float>(code.sheetHeight), 1.0f, 1e-3f);
    EXPECT_EQ(mediatest::PngPixel(f.Sheet(0), 75, 0), 0x00FF00FFu);
    EXPECT_EQ(ingester.Skips().Total(), 0u);

    // Drawn into a cell the way the sheets draw thumbnails: fitted, then the
    // margin taken off, it must keep a pixel row.
    const float w = (code.uMax - code.uMin) * static_cast<float>(code.sheetWidth);
    const float h = (code.vMax - code.vMin) * static_cast<float>(code.sheetHeight);
    const float cellW = 150, cellY0 = 100;
    const float fitH = cellW * h / w;
    // The fitted rectangle is 150 wide and 1 high, from 99.5 to 100.5. Taking 1.5 off above and
    // below would turn the height negative, so the inset must hold it at one pixel, while the
    // width loses the full 3 and becomes 147.
    const MediaRect target = ThumbnailInset({0, cellY0 - fitH / 2, cellW, cellY0 + fitH / 2}, 1.5f);
    EXPECT_GE(target.y1 - target.y0, 1.0f - 1e-4f);
    EXPECT_NEAR(target.x1 - target.x0, cellW - 3, 1e-3f);
}
