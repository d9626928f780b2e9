// Media ingestion: the ingest of 10,000 image paths with 1 to 8 packing jobs
// (ingest and packing stage times) beside decoding the same files once on one
// thread, the limit; PackImages of 10,000 small images beside reading their
// headers and decoding them once; and the code parsers per visible cell
// beside copying the code's bytes.
#include "core/system/ch_ThreadPool.h"
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"
#include "media/ThumbnailPacker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include <stb_image.h>
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;

fs::path MediaBenchFolder()
{
    // Never destroyed: the cleanup at exit still needs it.
    static const fs::path* folder = [] {
        auto* path = new fs::path(fs::temp_directory_path() / ("tarvo_media_bench_" + std::to_string(::getpid())));
        fs::create_directories(*path / "img");
        fs::create_directories(*path / "out");
        return path;
    }();
    return *folder;
}

struct MediaBenchCleanup {
    ~MediaBenchCleanup()
    {
        std::error_code error;
        fs::remove_all(MediaBenchFolder(), error);
    }
} g_mediaBenchCleanup;

// count distinct PNGs of width x height with a gradient, made once per size.
std::vector<std::string> MediaBenchImages(int count, int width, int height)
{
    std::vector<std::string> paths;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < count; ++i) {
        const fs::path path = MediaBenchFolder() / "img" /
                              ("i" + std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(i) +
                               ".png");
        if (!fs::exists(path)) {
            for (size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<unsigned char>(p * 7 + static_cast<size_t>(i) * 13);
            stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), 0);
        }
        paths.push_back(path.string());
    }
    return paths;
}

ch_ThreadPool& MediaBenchPool()
{
    static ch_ThreadPool pool(static_cast<unsigned char>(std::max(9u, std::thread::hardware_concurrency())));
    SetTPOOL(&pool);
    return pool;
}

void BM_MediaIngest10k(benchmark::State& state)
{
    MediaBenchPool();
    const int jobs = static_cast<int>(state.range(0));
    const std::vector<std::string> images = MediaBenchImages(200, 96, 64);
    constexpr unsigned long kRows = 10000;
    std::string source;
    std::vector<uint64_t> offsets, lengths;
    for (unsigned long r = 0; r < kRows; ++r) {
        const std::string name = fs::path(images[r % images.size()]).filename().string();
        offsets.push_back(source.size());
        lengths.push_back(name.size());
        source += name + "\n";
    }
    std::vector<Blocks::MediaInfoData> columns{{0, 7, offsets.data(), lengths.data()}};
    const std::string csv = (MediaBenchFolder() / "img" / "in.csv").string();
    double ingest = 0, packing = 0;
    for (auto _ : state) {
        Blocks::MediaIngester ingester;
        ingester.hardwareThreads = static_cast<unsigned>(jobs) + 2;
        // The ingester's progress lines would bury the benchmark's table.
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        const auto start = std::chrono::steady_clock::now();
        ingester.ProcessList(source.data(), columns, kRows, csv, "bench", (MediaBenchFolder() / "out").string());
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
        packing = ingester.packingSeconds;
        ingest = total.count() - packing;
        benchmark::DoNotOptimize(ingester.codes.data());
    }
    // The limit: decoding every file once on one thread, which packing on one
    // job must do and more jobs should beat.
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long r = 0; r < kRows; ++r) {
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(images[r % images.size()].c_str(), &w, &h, &n, 4);
        stbi_image_free(pixels);
    }
    const std::chrono::duration<double> decode = std::chrono::steady_clock::now() - start;
    state.counters["ingest_s"] = ingest;
    state.counters["packing_s"] = packing;
    state.counters["limit_decode_once_s"] = decode.count();
}
BENCHMARK(BM_MediaIngest10k)->DenseRange(1, 8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackImages10k(benchmark::State& state)
{
    const std::vector<std::string> images = MediaBenchImages(10000, 8, 8);
    for (auto _ : state) {
        Blocks::ThumbnailPacker packer;
        packer.PackImages(images, (MediaBenchFolder() / "out").string(), "packed", {});
        benchmark::DoNotOptimize(packer.imgData.data());
        state.counters["sheets"] = static_cast<double>(packer.sheets.size());
    }
    // The limit: each header read once and each image decoded once.
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : images) {
        int w = 0, h = 0, n = 0;
        stbi_info(path.c_str(), &w, &h, &n);
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        stbi_image_free(pixels);
    }
    const std::chrono::duration<double> limit = std::chrono::steady_clock::now() - start;
    state.counters["limit_headers_and_decode_s"] = limit.count();
}
BENCHMARK(BM_PackImages10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& MediaBenchImageCode()
{
    static const std::string code = [] {
        Blocks::SpriteInfo sprite;
        sprite.x0 = 152;
        sprite.y0 = 62;
        sprite.x1 = 302;
        sprite.y1 = 122;
        sprite.cellText = "photos/holiday/2024/cat_on_the_sofa.png";
        return sprite.GetImageCode(3, 456, 496);
    }();
    return code;
}

void BM_ImageCodeParsePerCell(benchmark::State& state)
{
    const std::string& code = MediaBenchImageCode();
    Blocks::ImageCodeData record;
    for (auto _ : state) {
        record.Set(code);
        benchmark::DoNotOptimize(record.sheetIndex);
    }
}
BENCHMARK(BM_ImageCodeParsePerCell);

void BM_FileCodeParsePerCell(benchmark::State& state)
{
    const std::string code = "C:\\docs\\report_2024.pdf|P:previews\\report.png|T:0000030.33330.12500.66230.2460000456000496";
    Blocks::FileCodeData record;
    for (auto _ : state) {
        record.Set(code);
        benchmark::DoNotOptimize(record.sheetIndex);
    }
}
BENCHMARK(BM_FileCodeParsePerCell);

// The limit of a parse: copying the code's bytes into a string that already
// has room, once per cell.
void BM_CodeCopyPerCellLimit(benchmark::State& state)
{
    const std::string& code = MediaBenchImageCode();
    std::string copy;
    copy.reserve(code.size());
    for (auto _ : state) {
        copy.assign(code);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CodeCopyPerCellLimit);

} // namespace
