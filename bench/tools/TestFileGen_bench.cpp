// Random test tables: the calibration's largest table (10M INT rows) and a
// 1M-row TEXT table written by the generator, beside writing the same bytes
// into fresh files with one call each.
#include "tools/TestFileGen.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/user_AppDataIO.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace {

// A hub and registry on a scratch project, for the generator's paths.
struct BenchProject {
    BenchProject() : hub("tarvo")
    {
        root = fs::temp_directory_path() / ("tarvo_testfilegen_bench_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        sheets.SetProjectFolder(root / "Proj", "Proj");
        sheets.CreateProjectFolders();
    }
    ~BenchProject() { fs::remove_all(root); }
    AppCore::AppDataIO hub;
    fs::path root;
};

Blocks::DataSConfig Config(const std::string& name)
{
    Blocks::DataSConfig config;
    config.Name = name;
    config.Path = "Sheets_Dataframe/" + name + ".cTile";
    return config;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::close(fd);
}

std::string ReadAll(const fs::path& path)
{
    std::string bytes(fs::file_size(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
    return bytes;
}

// Generator and plain writes of the same four files, as two arguments of one
// benchmark so the figures sit side by side: 0 generator, 1 plain writes.
void Run(benchmark::State& state, uint64_t rows, int32_t type)
{
    BenchProject project;
    Blocks::DataSConfig config = Config("T");
    Blocks::GenerateFRADFiles(&config, rows, 0.0f, {type}, Blocks::CalibrationSeed, 100, 10);
    const fs::path base = project.root / "Proj" / "Sheets_Dataframe" / "T";
    const char* exts[] = {".cTile", ".cSort", ".cFilt", ".cMint"};
    std::string files[4];
    int64_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
        files[i] = ReadAll(base.string() + exts[i]);
        bytes += static_cast<int64_t>(files[i].size());
    }
    for (auto _ : state) {
        if (state.range(0) == 0) {
            Blocks::DataSConfig again = Config("T");
            Blocks::GenerateFRADFiles(&again, rows, 0.0f, {type}, Blocks::CalibrationSeed, 100, 10);
        } else {
            for (int i = 0; i < 4; ++i)
                WriteFile(base.string() + "_plain" + exts[i], files[i]);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(state.range(0) == 0 ? "generator" : "limit: same bytes written");
}

void BM_CalibrationInt10M(benchmark::State& state) { Run(state, 10'000'000, 2); }
void BM_CalibrationText1M(benchmark::State& state) { Run(state, 1'000'000, 6); }

BENCHMARK(BM_CalibrationInt10M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrationText1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
