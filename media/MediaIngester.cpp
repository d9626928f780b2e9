// The media ingester: codes every media cell on the calling thread, then
// packs the thumbnails onto sprite sheets, in pool jobs when there are many.
#include "media/MediaIngester.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "media/ImageFiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include <stb_rect_pack.h>

namespace Blocks {

namespace fs = std::filesystem;

namespace {

// Turns the media cells of a table into codes and their pictures into thumbnails on shared sheets.
// ProcessList walks the cells on the calling thread, where the Get functions resolve each path,
// store the part of the code already known and queue a SpriteInfo for each picture with a readable
// header. Once that list has stopped growing, ProcessSpriteList works on ranges of it, possibly in
// several threads: pack a sheet, draw on it, write the PNG, then complete the codes. The threads
// share the sheet counter and the list of ranges, each behind a mutex, while the sprites, cells
// and outcomes they write are separate. What ends without a thumbnail is gathered in m_skips by
// reason.
constexpr int32_t kMediaImage = 7;
constexpr int32_t kMediaObject3D = 10;
constexpr int32_t kMediaFile = 11;
// Sprites are reserved for every media cell up to this many; beyond it the
// list grows as it goes, so a huge table does not reserve gigabytes up front.
constexpr uint64_t kMediaSpriteReserveLimit = 1u << 20;

// Guards the record MediaSettingsInstalled returns; hold it for reading as well as writing. Both
// are function-local statics, built at first use, so they can be asked for while other static
// objects are still being built.
std::mutex& MediaSettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

MediaSettings& MediaSettingsInstalled()
{
    static MediaSettings settings;
    return settings;
}

// Takes a copy because the case is lowered in place. The dot must be gone already: JPG passes,
// .jpg does not.
bool IsThumbnailExtension(std::string extension)
{
    SLib::STR_ToLower(extension);
    return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "hdr";
}

// True when path lies inside folder, both already in canonical form.
bool PathWithin(const fs::path& path, const fs::path& folder)
{
    // Compares whole path elements, not characters, so /data/set2 does not count as inside
    // /data/set.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // the trailing empty element of "dir/"
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

// weakly_canonical follows symbolic links and removes ".." and also accepts a path whose end does
// not exist. A link is therefore judged by where it leads, and a failure comes back as an empty
// path instead of an exception.
fs::path CanonicalOrEmpty(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : canonical;
}

bool MediaPathExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::status(path, error));
}

// Shared by the packing jobs and the calling thread: ranges are claimed one
// by one, and the caller waits for the claimed ones to end, not for the jobs
// to start, so a full pool cannot leave the caller waiting forever.
struct MediaPackingRun {
    // Guards next, done and error. The ranges are filled before the first job is pushed and do not
    // change afterwards, so they may be counted without the lock.
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    size_t next = 0;
    // Ranges that have ended, whether they succeeded or threw.
    size_t done = 0;
    std::exception_ptr error;
};

void RunMediaRanges(MediaIngester& ingester, MediaPackingRun& run)
{
    for (;;) {
        std::pair<uint64_t, uint64_t> range;
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            // A job the pool starts late finds nothing left and returns without using the
            // ingester, which may be gone by then. The run itself lives on through the job's
            // shared_ptr.
            if (run.next >= run.ranges.size())
                return;
            range = run.ranges[run.next++];
        }
        std::exception_ptr error;
        // An exception must not leave the loop: done would miss this range and the caller would
        // wait forever. Only the first one is kept, and the other ranges still run.
        try {
            ingester.ProcessSpriteList(range.first, range.second);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(run.mutex);
        if (error && !run.error)
            run.error = error;
        ++run.done;
        run.finished.notify_all();
    }
}

// Marks a sprite that got its thumbnail. It shares a byte with the skip reasons, whose values are
// small indexes into counts.
constexpr uint8_t kSpriteDrawn = 0xFF;

uint8_t OutcomeOf(MediaSkipReason reason) { return static_cast<uint8_t>(reason); }

} // namespace

uint64_t MediaSkipReport::Total() const
{
    uint64_t total = 0;
    for (uint64_t count : counts)
        total += count;
    return total;
}

// Every skip is counted, but only the kNamed earliest by row and column are kept by name. Skips
// come in two passes, while coding and after packing, so a late one may belong in front: with rows
// 2 and 9 named, one for row 5 goes between them.
void MediaSkipReport::Add(uint64_t row, uint64_t column, const std::string& path, MediaSkipReason reason)
{
    ++counts[static_cast<int>(reason)];
    const auto before = [&](const Skip& skip) { return skip.row < row || (skip.row == row && skip.column <= column); };
    const auto at = std::find_if_not(first.begin(), first.end(), before);
    if (static_cast<size_t>(at - first.begin()) >= kNamed)
        return;
    first.insert(at, Skip{row, column, path, reason});
    if (first.size() > kNamed)
        first.pop_back();
}

void MediaSkipReport::Clear()
{
    std::fill(std::begin(counts), std::end(counts), 0);
    first.clear();
}

const char* MediaSkipReport::ReasonText(MediaSkipReason reason)
{
    switch (reason) {
    case MediaSkipReason::NotFound: return "not found";
    case MediaSkipReason::OutsideFolder: return "outside the imported file's folder";
    case MediaSkipReason::NotAnImage: return "not a supported image kind";
    case MediaSkipReason::Unreadable: return "could not be read";
    case MediaSkipReason::TooThin: return "too thin for a thumbnail";
    case MediaSkipReason::SheetNotWritten: return "sprite sheet could not be written";
    }
    // Reached only for a value outside the enumeration.
    return "skipped";
}

// Empty when nothing was skipped. A single missing file at row index 4 reads "1 media file has no
// thumbnail: 1 not found. First: a.png (row 5, not found)"; rows are shown counted from 1.
std::string MediaSkipReport::Message() const
{
    const uint64_t total = Total();
    if (total == 0)
        return std::string();
    std::string text = std::to_string(total) + (total == 1 ? " media file has" : " media files have") +
                       " no thumbnail: ";
    bool any = false;
    for (int k = 0; k < kMediaSkipReasons; ++k) {
        if (counts[k] == 0)
            continue;
        text += any ? ", " : "";
        text += std::to_string(counts[k]) + " " + ReasonText(static_cast<MediaSkipReason>(k));
        any = true;
    }
    text += ". First: ";
    for (size_t i = 0; i < first.size(); ++i) {
        text += i == 0 ? "" : ", ";
        text += first[i].path + " (row " + std::to_string(first[i].row + 1) + ", " + ReasonText(first[i].reason) + ")";
    }
    if (total > first.size())
        text += ", ...";
    return text;
}

// As many zeros as a full thumbnail code has characters, so it reads as sheet 0 of size 0 by 0,
// which FileCodeData does not call drawable.
const std::string MediaIngester::DefaultThumbCode = "|T:" + std::string(kThumbCodeSize, '0');

bool MediaSettings::Valid() const
{
    // The 2 is the spare room PackRectangles adds to each thumbnail; both places must use the same
    // number.
    const int boxW = thumbnailBox[0] + 2, boxH = thumbnailBox[1] + 2;
    if (thumbnailBox[0] <= 0 || thumbnailBox[1] <= 0 || spritesPerSheet < 1)
        return false;
    // A larger sheet would be refused by this program's own ReadImageSize and LoadRgbaImage.
    if (spriteSheetSize[0] > kMaxImageSide || spriteSheetSize[1] > kMaxImageSide)
        return false;
    if (boxW > spriteSheetSize[0] || boxH > spriteSheetSize[1])
        return false;
    // Asks that a plain grid of full-size boxes can hold a whole sheet's share. A box of 126 by
    // 126 takes 128 by 128, so a sheet of 1024 by 1024 holds 8 * 8 = 64 and allows up to 64
    // sprites per sheet.
    const int64_t fit = static_cast<int64_t>(spriteSheetSize[0] / boxW) * (spriteSheetSize[1] / boxH);
    return fit >= spritesPerSheet;
}

// Refused settings leave the installed ones in force.
bool MediaIngester::InstallSettings(const MediaSettings& settings)
{
    if (!settings.Valid())
        return false;
    std::lock_guard<std::mutex> lock(MediaSettingsMutex());
    MediaSettingsInstalled() = settings;
    return true;
}

MediaSettings MediaIngester::InstalledSettings()
{
    std::lock_guard<std::mutex> lock(MediaSettingsMutex());
    return MediaSettingsInstalled();
}

// Copies the settings once, so installing others later does not change an ingester that already
// exists.
MediaIngester::MediaIngester() : settings(InstalledSettings()) {}

const std::string& MediaIngester::Code(uint64_t row, size_t column) const
{
    static const std::string none;
    // The size is checked too because ProcessList, given nothing to do, clears codes but leaves
    // the counts of the run before.
    if (row >= rowCount || column >= columnCount || codes.size() != rowCount * columnCount)
        return none;
    return codes[row * columnCount + column];
}

// Each column must hold an offset and a length for all rows, and source must stay valid until the
// call returns. Packing has ended by then, even when it used the pool.
void MediaIngester::ProcessList(const char* source, const std::vector<MediaInfoData>& columns, unsigned long rows,
                                const std::string& source_path, const std::string& name, const std::string& folder)
{
    DebugTrace("Ingesting Media Columns");
    codes.clear();
    sprites.clear();
    m_skips.Clear();
    m_spriteOutcome.clear();
    if (columns.empty() || !source || rows == 0)
        return;
    // Sheet numbers begin again at 0, so a second run with the same name and folder writes over
    // the first run's sheets.
    nextSheetIndex = 0;
    sheetName = name;
    sheetFolder = folder;
    sourcePath = source_path;
    // baseFolder builds the paths that are opened, while m_canonicalBase is only compared against.
    baseFolder = sourcePath.parent_path();
    // Without a source path the cells resolve in the working folder, as a
    // relative source path's folder would.
    std::error_code error;
    const fs::path sourceFolder = sourcePath.empty() ? fs::current_path(error)
                                                     : fs::absolute(sourcePath, error).parent_path();
    m_canonicalBase = error ? fs::path() : CanonicalOrEmpty(sourceFolder);
    mediaColumns = columns;
    columnCount = columns.size();
    rowCount = rows;
    data = source;
    // Sized once, before packing starts, so threads can write their own cells without the vector
    // moving. A cell that gets no code stays empty.
    codes.assign(rowCount * columnCount, std::string());
    sprites.reserve(std::min(rowCount * columnCount, kMediaSpriteReserveLimit));

    std::string text;
    for (uint64_t row = 0; row < rowCount; ++row) {
        for (uint64_t k = 0; k < columnCount; ++k) {
            const MediaInfoData& column = mediaColumns[k];
            const uint64_t length = column.textLengths[row];
            if (length == 0)
                continue;
            const char* cell = data + column.textOffsets[row];
            // A cell that is one lone quote has the same first and last character; without the
            // length check, length - 2 would wrap around. A cell of two quotes becomes an empty
            // text, which the Get functions pass over.
            if (length != 1 && cell[0] == '"' && cell[length - 1] == '"')
                text.assign(cell + 1, length - 2);
            else
                text.assign(cell, length);
            if (column.columnType == kMediaObject3D)
                Get3DObjectData(text, row, k);
            else if (column.columnType == kMediaImage)
                GetImageData(text, row, k);
            else if (column.columnType == kMediaFile)
                GetFileData(text, row, k);
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const uint64_t n = sprites.size();
    // A sprite not drawn by the end was placed but did not decode, unless
    // its job says otherwise.
    m_spriteOutcome.assign(n, OutcomeOf(MediaSkipReason::Unreadable));
    // With 64 sprites per sheet, 128 are still packed on the calling thread and 129 go to jobs.
    if (n > 2 * static_cast<uint64_t>(settings.spritesPerSheet)) {
        RunPackingJobs(n);
    } else {
        DebugTrace("    Running single thread");
        ProcessSpriteList(0, n);
    }
    // Runs after all packing has ended, because m_skips has no lock of its own.
    CountPackingSkips();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    packingSeconds = seconds.count();
    DebugTrace("    Finished Packing Thumbnails: " + SLib::STR_FromNum(packingSeconds, 6) + " seconds");
}

// Gives back whether the path lies inside the source's folder. resolved is filled in either case,
// so that the caller can name the path in its warning.
bool MediaIngester::ResolveCellPath(const std::string& text, std::string& resolved) const
{
    fs::path candidate;
    // A leading slash may mean a true absolute path or one that starts at the source's folder. The
    // first reading is taken when the file exists; otherwise /img/a.png below /data/set becomes
    // /data/set/img/a.png.
    if (!text.empty() && text[0] == '/') {
        if (MediaPathExists(text) && PathWithin(CanonicalOrEmpty(text), m_canonicalBase)) {
            resolved = text;
            return true;
        }
        // The slash has to go: joining with an absolute right side would throw baseFolder away.
        candidate = baseFolder / text.substr(1);
    } else {
        candidate = baseFolder / text;
    }
    resolved = candidate.string();
    if (m_canonicalBase.empty())
        return false;
    const fs::path canonical = CanonicalOrEmpty(candidate);
    // Compared in canonical form, so ../x.png from /data/set becomes /data/x.png and is refused.
    return !canonical.empty() && PathWithin(canonical, m_canonicalBase);
}

// Queues a sprite but writes no code: an image cell stays empty until CompleteCode, and for the
// other kinds the caller has stored its prefix first. The checks go from cheap to costly, path,
// extension, then header.
void MediaIngester::GetImageData(const std::string& text, unsigned long row, unsigned long column)
{
    if (text.empty())
        return;
    std::string path;
    const bool within = ResolveCellPath(text, path);
    if (!within || !MediaPathExists(path)) {
        Report::Warning(PrintfText("    skip image ingest for r: %i, c: %i -- %s path does not exist", static_cast<int>(row), static_cast<int>(column), path.c_str()));
        m_skips.Add(row, column, text, within ? MediaSkipReason::NotFound : MediaSkipReason::OutsideFolder);
        return;
    }
    // The last dot of the whole path is used. For a.b/c the extension would be b/c, which is no
    // known one, so the file is skipped.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || !IsThumbnailExtension(path.substr(dot + 1))) {
        m_skips.Add(row, column, text, MediaSkipReason::NotAnImage);
        return;
    }
    int width = 0, height = 0;
    // Reads the header only. A picture with damaged pixels still gets through here and is found
    // out in DrawSprite.
    if (!ReadImageSize(path, width, height)) {
        m_skips.Add(row, column, text, MediaSkipReason::Unreadable);
        return;
    }
    // A side can round to 0 for a very long, narrow picture; such a sprite is queued all the same
    // and reported as too thin after its sheet is written.
    const std::pair<int, int> thumb =
        FitBox({width, height}, {settings.thumbnailBox[0], settings.thumbnailBox[1]});
    // The list grows only here, before packing starts. Later steps hold indexes into it, and
    // threads rely on it not moving.
    SpriteInfo& sprite = sprites.emplace_back();
    sprite.thumbWidth = thumb.first;
    sprite.thumbHeight = thumb.second;
    sprite.row = static_cast<int64_t>(row);
    sprite.column = static_cast<int64_t>(column);
    sprite.filePath = std::move(path);
    sprite.cellText = text;
    sprite.state = 0;
}

// The cell reads model, image, settings, split by bars. From chair.gltf|chair.png|a|b come the
// model chair.gltf, the image chair.png and the settings a,b.
void MediaIngester::Get3DObjectData(const std::string& text, unsigned long row, unsigned long column)
{
    const size_t bar1 = text.find('|');
    const std::string model = text.substr(0, bar1);
    std::string image, modelSettings;
    if (bar1 != std::string::npos) {
        const size_t bar2 = text.find('|', bar1 + 1);
        image = text.substr(bar1 + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar1 - 1);
        if (bar2 != std::string::npos) {
            modelSettings = text.substr(bar2 + 1);
            std::replace(modelSettings.begin(), modelSettings.end(), '|', ',');
        }
    }
    if (model.empty())
        return;
    std::string resolved;
    const bool within = ResolveCellPath(model, resolved);
    if (!within || !MediaPathExists(resolved)) {
        Report::Warning(PrintfText("    skip gltf ingest for r: %i, c: %i -- %s path does not exist", static_cast<int>(row), static_cast<int>(column), model.c_str()));
        m_skips.Add(row, column, model, within ? MediaSkipReason::NotFound : MediaSkipReason::OutsideFolder);
        return;
    }
    // Stored before the image is looked at, so a model with a missing or unreadable picture keeps
    // its code. CompleteCode appends the image code to it later.
    CellCode(row, column) = MakeObjCode(model, modelSettings, std::string());
    GetImageData(image, row, column);
}

// Takes the thumbnail from a "|P:" part when there is one, otherwise from the file itself if it is
// a picture. A cell with neither keeps an empty code.
void MediaIngester::GetFileData(const std::string& text, unsigned long row, unsigned long column)
{
    bool pastBar = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '|') {
            pastBar = true;
            if (text.compare(i + 1, 2, "P:") == 0) {
                // The preview path runs from behind "|P:" to the next bar or the end of the text,
                // and the first such part wins.
                const size_t end = text.find('|', i + 3);
                // Just the tag is stored here, and CompleteCode adds the values. If the picture
                // fails, the bare tag stays and reads as not drawable.
                CellCode(row, column) = "|T:";
                GetImageData(text.substr(i + 3, end == std::string::npos ? std::string::npos : end - i - 3), row,
                             column);
                return;
            }
        } else if (text[i] == '.' && !pastBar && IsThumbnailExtension(text.substr(i + 1))) {
            CellCode(row, column) = "|T:";
            GetImageData(text, row, column);
            return;
        }
    }
}

// Keeps the proportions and fills the box along one side, enlarging small pictures too. Into 128
// by 128, a picture of 400 by 200 is scaled by 0.32 to 128 by 64, and one of 2000 by 5 by 0.064 to
// 128 by 0. Sizes it cannot use give 0 by 0.
std::pair<int, int> MediaIngester::FitBox(std::vector<int> size, std::vector<int> box)
{
    if (size.size() < 2 || box.size() < 2 || size[0] <= 0 || size[1] <= 0 || box[1] <= 0)
        return {0, 0};
    const float sw = static_cast<float>(size[0]), sh = static_cast<float>(size[1]);
    const float bw = static_cast<float>(box[0]), bh = static_cast<float>(box[1]);
    const float scale = bw / bh >= sw / sh ? bh / sh : bw / sw;
    return {static_cast<int>(std::lround(sw * scale)), static_cast<int>(std::lround(sh * scale))};
}

// Gives each packing round a number of its own across threads. The number is taken before anything
// is drawn, so a round without a sheet leaves a gap.
uint64_t MediaIngester::GetNextTileIndex()
{
    std::lock_guard<std::mutex> lock(sheetMutex);
    return nextSheetIndex++;
}

// Cuts n sprites into neighbouring ranges whose lengths differ by at most one. For 302 sprites, 64
// per sheet and 8 threads there are 5 jobs with a base of 60 and 2 left over: 61, 61, 60, 60 and
// 60.
std::vector<std::pair<uint64_t, uint64_t>> MediaIngester::JobRanges(uint64_t n, int spritesPerSheet,
                                                                    unsigned hardwareThreads)
{
    const float perSheet = static_cast<float>(std::max(spritesPerSheet, 1));
    int64_t jobs = static_cast<int64_t>(std::ceil(static_cast<float>(n) / perSheet));
    // Leaves two threads for other work. The subtraction is signed, so one thread gives -1, which
    // the next line raises to 1, instead of a huge number.
    jobs = std::min<int64_t>(jobs, static_cast<int64_t>(hardwareThreads) - 2);
    jobs = std::max<int64_t>(jobs, 1);
    const uint64_t base = n / static_cast<uint64_t>(jobs);
    uint64_t extra = n % static_cast<uint64_t>(jobs);
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint64_t first = 0; static_cast<int64_t>(ranges.size()) < jobs && first < n;) {
        uint64_t length = base;
        if (extra > 0) {
            ++length;
            --extra;
        }
        const uint64_t last = std::min(first + length, n);
        ranges.emplace_back(first, last);
        first = last;
    }
    return ranges;
}

// Shares the ranges between the pool and the calling thread and returns or throws only once every
// range has ended.
void MediaIngester::RunPackingJobs(uint64_t n)
{
    // Shared with the jobs, because one that starts late may outlive this call.
    auto run = std::make_shared<MediaPackingRun>();
    run->ranges = JobRanges(n, settings.spritesPerSheet,
                            hardwareThreads ? hardwareThreads : UsableCpus());
    DebugTrace("    Running multiple threads: " + std::to_string(run->ranges.size()));
    std::exception_ptr pushError;
    // The calling thread takes ranges too, so one fewer job is pushed.
    for (size_t j = 1; j < run->ranges.size() && TPOOL; ++j) {
        try {
            TPOOL->PushJob([this, run]() { RunMediaRanges(*this, *run); });
        } catch (...) {
            // Kept for later rather than thrown: jobs already pushed use this object, so the call
            // cannot be left before they are done.
            pushError = std::current_exception();
            break;
        }
    }
    RunMediaRanges(*this, *run);
    std::unique_lock<std::mutex> lock(run->mutex);
    // Claimed ranges may still be running elsewhere when the calling thread finds none left to
    // take.
    run->finished.wait(lock, [&] { return run->done == run->ranges.size(); });
    if (pushError)
        std::rethrow_exception(pushError);
    if (run->error)
        std::rethrow_exception(run->error);
}

// Tries the first spritesPerSheet entries of pending on one sheet. Those that fit get their
// rectangle and state 1; the others are unchanged and come up again next round. The sheet size
// returned is just what the placed ones cover.
void MediaIngester::PackRectangles(const std::vector<unsigned long>& pending, int& sheetWidth, int& sheetHeight)
{
    sheetWidth = sheetHeight = 0;
    const size_t m = std::min<size_t>(static_cast<size_t>(std::max(settings.spritesPerSheet, 0)), pending.size());
    if (m == 0)
        return;
    std::vector<stbrp_rect> rects(m);
    for (size_t i = 0; i < m; ++i) {
        const SpriteInfo& sprite = sprites[pending[i]];
        rects[i] = stbrp_rect{};
        rects[i].id = static_cast<int>(i);
        // Two spare pixels on the right and below, since the thumbnail is drawn at the rectangle's
        // upper left corner; neighbours on the sheet do not touch.
        rects[i].w = sprite.thumbWidth + 2;
        rects[i].h = sprite.thumbHeight + 2;
    }
    // stb's packer needs at least as many nodes as the sheet is wide to work at full precision.
    const int nodeCount = std::max(1000, settings.spriteSheetSize[0]);
    std::vector<stbrp_node> nodes(static_cast<size_t>(nodeCount));
    stbrp_context context;
    stbrp_init_target(&context, settings.spriteSheetSize[0], settings.spriteSheetSize[1], nodes.data(), nodeCount);
    stbrp_pack_rects(&context, rects.data(), static_cast<int>(m));
    for (const stbrp_rect& rect : rects) {
        if (!rect.was_packed)
            continue;
        // rect.id carries the position in pending, so finding the sprite does not depend on the
        // order of the rectangles.
        SpriteInfo& sprite = sprites[pending[static_cast<size_t>(rect.id)]];
        sprite.x0 = rect.x;
        sprite.y0 = rect.y;
        sprite.x1 = sprite.x0 + sprite.thumbWidth;
        sprite.y1 = sprite.y0 + sprite.thumbHeight;
        sprite.state = 1;
        sheetWidth = std::max(sheetWidth, rect.x + rect.w);
        sheetHeight = std::max(sheetHeight, rect.y + rect.h);
    }
}

// Needs a sprite that PackRectangles has placed and a sheet of that packing's size. False means
// the picture could not be loaded; its place on the sheet is left undrawn.
bool MediaIngester::DrawSprite(SpriteInfo& sprite, unsigned char* sheet, int sheetWidth)
{
    const RgbaImage image = LoadRgbaImage(sprite.filePath);
    if (!image)
        return false;
    const uint64_t rowBytes = static_cast<uint64_t>(sprite.thumbWidth) * 4;
    AppCore::CharBuffer thumb(rowBytes * static_cast<uint64_t>(sprite.thumbHeight));
    unsigned char* pixels = reinterpret_cast<unsigned char*>(thumb.data);
    ResizeRgba(image.pixels.get(), image.width, image.height, pixels, sprite.thumbWidth, sprite.thumbHeight);
    // Copied row by row because the sheet's rows are longer than the thumbnail's. With y0 10, x0
    // 130 and a sheet 256 wide, row 2 goes to byte (12 * 256 + 130) * 4 = 12808. A thumbnail with
    // a side of 0 copies nothing and still counts as drawn.
    for (int r = 0; r < sprite.thumbHeight; ++r)
        std::copy_n(pixels + static_cast<uint64_t>(r) * rowBytes, rowBytes,
                    sheet + ((static_cast<uint64_t>(sprite.y0 + r) * static_cast<uint64_t>(sheetWidth)) +
                             static_cast<uint64_t>(sprite.x0)) * 4);
    sprite.state = 2;
    return true;
}

// Must run once per sprite, as two of the kinds append to the prefix stored earlier. It takes no
// lock because a cell has at most one sprite.
void MediaIngester::CompleteCode(SpriteInfo& sprite, uint64_t sheet, int sheetWidth, int sheetHeight)
{
    const uint64_t column = static_cast<uint64_t>(sprite.column);
    std::string& code = CellCode(static_cast<uint64_t>(sprite.row), column);
    const long index = static_cast<long>(sheet);
    switch (mediaColumns[column].columnType) {
    case kMediaImage:
        code = sprite.GetImageCode(index, sheetWidth, sheetHeight);
        break;
    case kMediaObject3D:
        code += sprite.GetImageCode(index, sheetWidth, sheetHeight);
        break;
    case kMediaFile:
        code += sprite.GetThumbCode(index, sheetWidth, sheetHeight);
        break;
    default:
        break;
    }
}

void MediaIngester::CountPackingSkips()
{
    for (size_t i = 0; i < sprites.size() && i < m_spriteOutcome.size(); ++i)
        if (m_spriteOutcome[i] != kSpriteDrawn)
            m_skips.Add(static_cast<uint64_t>(sprites[i].row), static_cast<uint64_t>(sprites[i].column),
                        sprites[i].cellText, static_cast<MediaSkipReason>(m_spriteOutcome[i]));
}

// Packs the sprites from first up to but not including last, one sheet per round. Ranges given to
// different threads must not overlap.
void MediaIngester::ProcessSpriteList(unsigned long first, unsigned long last)
{
    std::vector<unsigned long> pending, next, drawn;
    for (unsigned long i = first; i < last && i < sprites.size(); ++i)
        pending.push_back(i);
    while (!pending.empty()) {
        const uint64_t sheet = GetNextTileIndex();
        int width = 0, height = 0;
        PackRectangles(pending, width, height);
        AppCore::CharBuffer buffer(static_cast<uint64_t>(width) * static_cast<uint64_t>(height), 4);
        unsigned char* pixels = reinterpret_cast<unsigned char*>(buffer.data);
        next.clear();
        drawn.clear();
        bool placed = false;
        for (unsigned long index : pending) {
            SpriteInfo& sprite = sprites[index];
            // State 1 here means placed in this very round: a sprite enters pending with state 0
            // and leaves it once it has been placed, drawn or not.
            if (sprite.state != 1) {
                next.push_back(index);
                continue;
            }
            // A placed sprite that does not decode is left behind, never retried.
            placed = true;
            if (DrawSprite(sprite, pixels, width))
                drawn.push_back(index);
        }
        // Each round places at least one sprite, so packing comes to an end.
        if (!placed)
            break;
        // If none of the placed pictures decoded, no file is written and the sheet number stays
        // unused.
        if (!drawn.empty()) {
            const fs::path path = sheetFolder / (sheetName + "_" + std::to_string(sheet) + "s.png");
            // Codes are completed only once their sheet is on disk, so no
            // cell ever points at a sheet that does not exist.
            if (WriteRgbaPng(path.string(), pixels, width, height)) {
                for (unsigned long index : drawn) {
                    CompleteCode(sprites[index], sheet, width, height);
                    const SpriteInfo& sprite = sprites[index];
                    // A thumbnail with a side of 0 has its code by now, but with two equal
                    // corners, which Drawable refuses. It is therefore counted as skipped, not
                    // drawn.
                    if (index < m_spriteOutcome.size())
                        m_spriteOutcome[index] = sprite.thumbWidth > 0 && sprite.thumbHeight > 0
                                                     ? kSpriteDrawn
                                                     : OutcomeOf(MediaSkipReason::TooThin);
                }
            } else {
                Report::Error(PrintfText("    failed to write sprite sheet %s; its thumbnails are left out", path.string().c_str()));
                // These are not tried again. Their cells keep what they had: nothing for an image,
                // the prefix for a model or a file.
                for (unsigned long index : drawn)
                    if (index < m_spriteOutcome.size())
                        m_spriteOutcome[index] = OutcomeOf(MediaSkipReason::SheetNotWritten);
            }
        }
        // The sprites that found no room become the next round's work; next then holds the old
        // list and is cleared before use.
        pending.swap(next);
    }
}

} // namespace Blocks
