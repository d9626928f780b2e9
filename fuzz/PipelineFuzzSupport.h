// Pieces the fuzz targets of the dataframe pipelines share: the runner's
// calls upward, answered quietly, and a scratch project's live sheet "Src"
// with a small stored table beside the cross-link sheet "Out".
#pragma once

#include "dataframe/graph/DF_Pipeline.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "fuzz/FuzzSupport.h"

#include <string>

namespace fuzzsupport {

// Nothing to show; a widget a step reads holds the whole number widgetValue.
class QuietPipelineLinks : public ImplDF::PipelineLinks {
public:
    explicit QuietPipelineLinks(long widgetValue) : m_widgetValue(widgetValue) {}
    void ClearOutputMessage(const std::string&) override {}
    void AppendOutputMessage(const std::string&, const std::string&) override {}
    void CloseSheetTable(const std::string&) override {}
    void UnlinkCharts() override {}
    void SetEvalDirtyByName(const std::string&, bool) override {}
    void EvalNodeByName(const std::string&) override {}
    bool WidgetValue(const std::string&, const std::string&, long& outInt, double&, std::string&,
                     int& outKind) override
    {
        outInt = m_widgetValue;
        outKind = 20;
        return true;
    }

private:
    long m_widgetValue;
};

// The live sheet "Src" with five rows of four columns of different types,
// and the cross-link sheet "Out".
inline void AddSourceAndOutSheets(ScratchProject& project)
{
    Blocks::SheetManager& sheets = *project.sheets;
    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Src", -1);
    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Out", -1);
    MiniFrad table = MiniFrad::GenMiniFrad("Src", {TypeInt, TypeText, TypeBigFloat, TypeText},
                                           {{"3", "pear", "1.5", "a"},
                                            {"1", "fig", "NULL", "b"},
                                            {"3", "apple", "-2", ""},
                                            {"NULL", "fig", "0.25", "a"},
                                            {"7", "", "9", "c"}},
                                           {"n", "fruit", "price", "tag"});
    MiniFrad stored = table.GenerateCopy("Src", sheets.DataFolder().string());
    ImplDF::ReconnectDF("Src", &stored, "");
}

// The files of sheet "Out" in the data folder, its step file aside, by name.
inline std::map<std::string, std::string> OutSheetFiles(const std::filesystem::path& data)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data, ec))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("Out.", 0) == 0 &&
            entry.path().extension() != ".formula")
            files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

} // namespace fuzzsupport
