// libFuzzer target for the step language: the input is a list of step calls,
// one a line ("NAME(arg,arg)", arguments as the data graph stores them), run
// by the pipeline runner into the cross-link sheet "Out" from a small table
// "Src" (a CROSSLINK of the whole table comes first unless the input starts
// with its own). Each list runs on one thread and on several: the runs must
// report the same status and log and store the same table. A run that fails
// must keep the sheet's previous table; one that succeeds must leave a table
// that opens through the stored reader and the in-memory table.
// Fuzz sources: dataframe server client wire formula sheets app ui gpu data core
#include "fuzz/PipelineFuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

fuzzsupport::ScratchProject* g_stepsWorld = nullptr;
fuzzsupport::QuietPipelineLinks g_stepsLinks(3);

using StepList = std::vector<std::pair<std::string, std::vector<std::string>>>;

// "NAME(a,b)" per line; a line without parentheses is a step without arguments.
StepList StepsFuzzParse(std::string_view text)
{
    StepList steps;
    while (!text.empty() && steps.size() < 12) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text = text.substr(std::min(end + 1, text.size()));
        const size_t open = line.find('(');
        std::pair<std::string, std::vector<std::string>> step{std::string(line.substr(0, open)), {}};
        if (open != std::string_view::npos) {
            std::string_view args = line.substr(open + 1);
            if (!args.empty() && args.back() == ')')
                args.remove_suffix(1);
            while (true) {
                const size_t comma = std::min(args.find(','), args.size());
                step.second.emplace_back(args.substr(0, comma));
                if (comma == args.size())
                    break;
                args = args.substr(comma + 1);
            }
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty() || steps.front().first != "CROSSLINK")
        steps.insert(steps.begin(), {"CROSSLINK", {"\"Src\""}});
    return steps;
}

struct StepsFuzzResult {
    int calls = 0;
    int status = -1;
    std::string log;
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> names;
    std::vector<int> types;
};

StepsFuzzResult StepsFuzzRun(const StepList& steps, int threads)
{
    Blocks::SheetManager& sheets = *g_stepsWorld->sheets;
    const fs::path data = sheets.DataFolder();
    const std::map<std::string, std::string> before = fuzzsupport::OutSheetFiles(data);
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> args;
    for (const auto& [name, list] : steps) {
        names.push_back(name);
        args.push_back(list);
    }
    StepsFuzzResult result;
    DF_EvalGraph(
        "Out", names, args,
        [&](int status, std::string log) {
            ++result.calls;
            result.status = status;
            result.log = std::move(log);
        },
        threads);
    if (result.calls != 1 || result.status < 0 || result.status > 2)
        std::abort();
    // The first line of the log carries the time.
    result.log = result.log.substr(std::min(result.log.find('\n'), result.log.size()));
    Blocks::DataSConfig* config = sheets.GetDSheetP("Out");
    if (!config)
        std::abort();
    if (result.status == 2) {
        if (fuzzsupport::OutSheetFiles(data) != before)
            std::abort();
        return result;
    }
    result.names = config->ColNames;
    result.types = config->ColTypes;
    if (config->NbCols > 0 && !fuzzsupport::StoredTableOpens(*config, data, &result.cells))
        std::abort();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_stepsWorld = new fuzzsupport::ScratchProject("steps");
    ImplDF::InstallPipelineLinks(&g_stepsLinks);
    fuzzsupport::AddSourceAndOutSheets(*g_stepsWorld);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 2048)
        return 0;
    const StepList steps = StepsFuzzParse(std::string_view(reinterpret_cast<const char*>(data), size));
    const StepsFuzzResult one = StepsFuzzRun(steps, 1);
    const StepsFuzzResult many = StepsFuzzRun(steps, 3);
    if (one.status != many.status || one.log != many.log || one.cells != many.cells || one.names != many.names ||
        one.types != many.types)
        std::abort();
    return 0;
}
