// Chart series reading and axis building.
//
// A linked dataframe column of 1M and 10M BIG FLOAT rows read into a series
// on the main thread (never capped), beside a plain loop over the same cell
// file in the same run: one pass that copies each 8-byte cell into a vector
// of doubles and widens a minimum and maximum. The 1M reading must stay under
// 100 ms.
//
// A date axis over 100 years with a tick every year and a minor tick every
// month, built with its labels, beside a limit of five times a plain loop in
// the same run that takes the same calendar steps (one month shift and one
// serial conversion per minor tick, one year label per major tick). The axis
// build also measures every label with the font, hence the factor.
#include <benchmark/benchmark.h>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/values/IO_Datetimes.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string& ChartSeriesBenchFolder()
{
    static std::string folder;
    return folder;
}

FradHubFields ChartSeriesBenchHub()
{
    FradHubFields fields;
    fields.DataframeFolder = ChartSeriesBenchFolder();
    fields.ProjectTempFolder = ChartSeriesBenchFolder() + "/temp";
    return fields;
}

// Writes a one-column BIG FLOAT dataframe of the given rows (every 1,000th
// cell null) and returns its cell bytes for the plain loop.
std::vector<char> WriteSeriesColumn(const std::filesystem::path& folder, const std::string& name, uint64_t rows)
{
    std::vector<char> tile(rows * sizeof(double));
    for (uint64_t r = 0; r < rows; ++r) {
        const double value = r % 1000 == 999 ? _null_value_bigfloat : static_cast<double>((r * 7919) % 100003);
        std::memcpy(tile.data() + r * sizeof(double), &value, sizeof(double));
    }
    std::ofstream(folder / (name + ".cTile"), std::ios::binary).write(tile.data(), static_cast<std::streamsize>(tile.size()));
    std::ofstream(folder / (name + ".cMint"), std::ios::binary);
    std::vector<uint32_t> sort(rows);
    for (uint64_t r = 0; r < rows; ++r)
        sort[r] = static_cast<uint32_t>(r);
    std::ofstream(folder / (name + ".cSort"), std::ios::binary)
        .write(reinterpret_cast<const char*>(sort.data()), static_cast<std::streamsize>(sort.size() * sizeof(uint32_t)));
    std::ofstream(folder / (name + ".cFilt"), std::ios::binary).put('\0');
    return tile;
}

void BM_ChartSeriesDataframeColumn(benchmark::State& state)
{
    const uint64_t rows = static_cast<uint64_t>(state.range(0));
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_chartseries_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "frames" / "temp");
    setenv("HOME", home.c_str(), 1);
    ChartSeriesBenchFolder() = (home / "frames").string();
    FradSeams::SetHubReader(&ChartSeriesBenchHub);
    {
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        std::fflush(stdout);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Data", -1);
        std::fflush(stdout);
        Blocks::DataSConfig* config = sheets.GetDSheetP("Data");
        if (!config) {
            state.SkipWithError("no data sheet");
            return;
        }
        const std::vector<char> cells = WriteSeriesColumn(ChartSeriesBenchFolder(), "Data", rows);
        config->NbCols = 1;
        config->NbRows = rows;
        config->ColNames = {"Value"};
        config->ColTypes = {TypeBigFloat};
        config->ColSizes = {8};
        config->ColFormat.resize(1);

        CLO_Base layout(nullptr, -1);
        double readMs = 0, plainMs = 0;
        size_t read = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            std::vector<double> values = layout.GetSeriesValues("=Data!A:A", 'y', nullptr);
            readMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            read = values.size();
            benchmark::DoNotOptimize(values.data());

            start = std::chrono::steady_clock::now();
            std::vector<double> plain(rows);
            double low = DBL_MAX, high = -DBL_MAX;
            for (uint64_t r = 0; r < rows; ++r) {
                double value;
                std::memcpy(&value, cells.data() + r * sizeof(double), sizeof(double));
                plain[r] = value;
                if (value == value) {
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
            }
            benchmark::DoNotOptimize(plain.data());
            benchmark::DoNotOptimize(low + high);
            plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["rows_read"] = static_cast<double>(read);
        state.counters["read_ms"] = readMs / n;
        state.counters["plain_copy_ms"] = plainMs / n;
        state.counters["limit_ms"] = 100.0 * static_cast<double>(rows) / 1e6;
        state.counters["link_error"] = layout.LinkError ? 1 : 0;
    }
    FradSeams::SetHubReader(nullptr);
    std::filesystem::remove_all(home);
}

BENCHMARK(BM_ChartSeriesDataframeColumn)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The serial day number of a date after 1 March 1900: 1970-01-01 is 25569.
double ChartSeriesSerial(int year, int month, int day)
{
    return 25569.0 + static_cast<double>(IO_Datetimes::DaysFromCivil(year, month, day));
}

void BM_ChartSeriesDateAxis100Years(benchmark::State& state)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    {
        const double first = ChartSeriesSerial(1925, 1, 1), last = ChartSeriesSerial(2025, 1, 1);
        CLO_Base layout(nullptr, -1);
        double axisMs = 0, plainMs = 0;
        size_t majors = 0, minors = 0;
        for (auto _ : state) {
            layout.ResetGlobalMinMax();
            layout.UpdateGlobalMinMax(first, last, 'x');
            GridOptions grid;
            grid.Type = 2;
            grid.ShowMinor = true;
            grid.AutoMajor = false;
            grid.MajorBase = 'Y';
            grid.MajorUnit = 1;
            grid.AutoMinor = false;
            grid.MinorBase = 'M';
            grid.MinorUnit = 1;
            auto start = std::chrono::steady_clock::now();
            layout.UpdateAxisGrid('x', grid, "yyyy", {});
            axisMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            majors = layout.MajorTicks[0].size();
            minors = layout.MinorTicks[0].size();

            start = std::chrono::steady_clock::now();
            std::vector<double> plainMinors, plainMajors;
            std::vector<std::string> labels;
            IO_Datetimes::DateTime date;
            date.year = 1925;
            date.month = 1;
            date.day = 1;
            char text[16];
            for (size_t i = 0; i < minors; ++i) {
                date.ShiftMonths(1);
                double serial = 0;
                date.ToExcelTime(serial);
                plainMinors.push_back(serial);
                if (i % 12 == 0) {
                    plainMajors.push_back(serial);
                    std::snprintf(text, sizeof text, "%04d", static_cast<int>(date.year));
                    labels.emplace_back(text);
                }
            }
            benchmark::DoNotOptimize(plainMinors.data());
            benchmark::DoNotOptimize(labels.data());
            plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["major_ticks"] = static_cast<double>(majors);
        state.counters["minor_ticks"] = static_cast<double>(minors);
        state.counters["axis_ms"] = axisMs / n;
        state.counters["plain_loop_ms"] = plainMs / n;
        state.counters["limit_ms"] = 5.0 * plainMs / n;
    }
    ImGui::DestroyContext(context);
}

BENCHMARK(BM_ChartSeriesDateAxis100Years)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
