// libFuzzer target for the JSON sheet configurations: the input is a JSON
// file read as a chart-sheet configuration and a data sheet's table format
// (at the root and as lists of records) and through every list form of the
// reader; what was read is written back, and the written document must read
// again.
// Fuzz sources: core
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "fuzz/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_jsonPath;

void WriteJsonFile(const std::string& bytes)
{
    if (std::FILE* f = std::fopen(g_jsonPath.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The records of one document, read from the file at g_jsonPath.
struct JsonConfigs {
    Blocks::ChartSConfig chart;
    Blocks::TableFormat table;
    std::vector<Blocks::ChartSConfig> charts;
    std::vector<Blocks::TableFormat> tables;
    std::vector<long> longs;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    std::vector<std::vector<double>> rows;
    bool valid = false;

    void Read()
    {
        JsonReader reader(g_jsonPath);
        valid = reader.valid;
        if (!valid)
            return;
        chart.serialize(reader);
        reader.make_pair("TF", table);
        reader.make_pair("ChartSheets", charts);
        reader.make_pair("Tables", tables);
        reader.make_pair("Longs", longs);
        reader.make_pair("Doubles", doubles);
        reader.make_pair("Texts", texts);
        reader.make_pair("Rows", rows);
    }

    std::string Write()
    {
        std::ostringstream out;
        {
            JsonWriter writer(out);
            chart.serialize(writer);
            writer.add_name("TF");
            writer.begin();
            table.serialize(writer);
            writer.end();
            writer.make_pair("Longs", longs);
            writer.make_pair("Doubles", doubles);
            writer.make_pair("Texts", texts);
        }
        return out.str();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, unsigned long size)
{
    if (g_jsonPath.empty()) {
        g_jsonPath = (std::filesystem::temp_directory_path() /
                      ("tarvo_fuzz_json_" + std::to_string(::getpid()) + ".json")).string();
        fuzzsupport::RemoveAtExit(g_jsonPath);
    }
    WriteJsonFile(std::string(reinterpret_cast<const char*>(bytes), size));
    JsonConfigs first;
    first.Read();
    if (!first.valid)
        return 0;
    (void)first.chart.IsDashboard();
    const std::string written = first.Write();

    WriteJsonFile(written);
    JsonConfigs second;
    second.Read();
    if (!second.valid)
        std::abort(); // the writer produced a document the reader refuses
    // Texts are written up to their first zero byte.
    auto written_form = [](const std::string& text) { return text.substr(0, text.find('\0')); };
    if (second.chart.Name != written_form(first.chart.Name) || second.texts.size() != first.texts.size())
        std::abort();
    for (size_t i = 0; i < first.texts.size(); ++i)
        if (second.texts[i] != written_form(first.texts[i]))
            std::abort();
    return 0;
}
