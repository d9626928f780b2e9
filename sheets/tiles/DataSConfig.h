// The configuration of one data sheet: its name, files, source, table look
// and column layout, its JSON form in the project settings file (the current
// form and the legacy form of older projects) and the file family of its
// dataframe files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/values/ColumnFormat.h"

class JsonWriter;
class JsonReader;

namespace Blocks {

// The header and border look of a data-sheet table (JSON object "TF").
struct TableFormat {
    float HeaderHeight = 26.0f;
    bool ApplyFormat = false;
    int BkgdColor = 0xE7E7E7;
    int TxtColor = 0x000000;
    bool Bold = true;
    bool Italic = false;
    bool Underline = false;
    int LMRAlign = 1;
    bool ShowHeadBorder = true;
    bool ShowDataframeBorder = false;
    int BorderColor = 0x000000;
    float BorderThickness = 1.0f;

    bool operator==(const TableFormat&) const = default;

    template <class Archive>
    void serialize(Archive& a)
    {
        a.make_pair("HeaderHeight", HeaderHeight);
        a.make_pair("ApplyFormat", ApplyFormat);
        a.make_pair("BkgdColor", BkgdColor);
        a.make_pair("TxtColor", TxtColor);
        a.make_pair("Bold", Bold);
        a.make_pair("Italic", Italic);
        a.make_pair("Underline", Underline);
        a.make_pair("LMRAlign", LMRAlign);
        a.make_pair("ShowHeadBorder", ShowHeadBorder);
        a.make_pair("ShowDataframeBorder", ShowDataframeBorder);
        a.make_pair("BorderColor", BorderColor);
        a.make_pair("BorderThickness", BorderThickness);
    }
};

// A data sheet as projects of an earlier version stored it: an input and an
// output dataframe side by side. Only read, then converted by ImportLegacy.
class V34DSConfig {
public:
    std::string Name;
    std::string FradName;
    std::string SourcePath;
    std::string SourceName;
    double ScrollPerc = 0.0;
    double SideScrollPerc = 0.0;
    int Language = 0;
    int DisplayMode = 0;
    float IDEHeight = 60.0f;
    float COutHeight = 0.0f;
    TableFormat TF;
    std::string Path;
    uint64_t NbCols = 0;
    uint64_t NbRows = 0;
    double RowHeight = 20.0;
    std::vector<double> ColumnWidths;
    std::vector<std::string> ColNames;
    std::vector<int> ColTypes;
    std::vector<int> ColSizes;
    std::vector<int> ColOrder;
    std::vector<ColumnFormat> ColFormat;
    std::vector<int> SortCol;
    std::vector<int> SortDir;
    std::vector<int> FilterCol;
    std::string OutPath;
    uint64_t OutNbCols = 0;
    uint64_t OutNbRows = 0;
    double OutRowHeight = 20.0;
    std::vector<double> OutColumnWidths;
    std::vector<std::string> OutColNames;
    std::vector<int> OutColTypes;
    std::vector<int> OutColSizes;
    std::vector<int> OutColOrder;
    std::vector<ColumnFormat> OutColFormat;
    std::vector<int> OutSortCol;
    std::vector<int> OutSortDir;
    std::vector<int> OutFilterCol;

    void serialize(JsonReader& reader);
};

class DataSConfig {
public:
    std::string Name;
    std::string FradName; // base name of the dataframe files; empty means Name
    std::string SourcePath;
    std::string SourceName;
    double ScrollPerc = 0.0;
    double SideScrollPerc = 0.0;
    float IDEHeight = 60.0f;
    float COutHeight = 0.0f;
    TableFormat TF;
    std::string Path;
    uint64_t NbCols = 0;
    uint64_t NbRows = 0;
    double RowHeight = 20.0;
    std::vector<double> ColumnWidths;
    std::vector<std::string> ColNames;
    std::vector<int> ColTypes;
    std::vector<int> ColSizes;
    std::vector<int> ColOrder;
    std::vector<ColumnFormat> ColFormat;
    std::vector<int> SortCol;
    std::vector<int> SortDir;
    std::vector<int> FilterCol;
    std::vector<std::string> LastColNames;
    std::vector<int> LastColTypes;
    std::vector<ColumnFormat> LastColFormat;

    // The most columns a stored record may claim when no dataframe file
    // bounds it; a larger "NbCols" is cut to this before lists are sized.
    static constexpr uint64_t MaxColumns = 1u << 18;

    DataSConfig() = default;
    DataSConfig(std::string name, std::string path) : Name(std::move(name)), Path(std::move(path)) {}

    // SourcePath begins with "|Server", "|Join" or "|Crosslink".
    bool IsAnyLive() const;

    // Writes the record's keys into an object the caller opened.
    void serialize(JsonWriter& writer);
    // Fills a fresh record from the reader's current object; the legacy form
    // (an "OutPath" key) is converted.
    void serialize(JsonReader& reader);
    void ImportLegacy(const V34DSConfig& legacy);

    // The file family: dataframe, step, output and image files by name rule.
    bool IsValidFile(const std::string& stem, const std::string& extension) const;
    void ProcessRename(const std::string& newName);
    void ProcessDelete();
    void ProcessCopy(DataSConfig* source);
    bool HasDataframe() const;

    // Layout operations of the dataframe code.
    void ClearDataframe();
    void CarryOverLast();
    void Resize(int32_t count);
    std::vector<int> GetFilledColOrder() const;

    // Takes the layout of a column description (names, types, sizes, formats).
    template <class Description>
    void UpdateFromOther(uint64_t columns, uint64_t rows, Description& description)
    {
        NbCols = columns;
        NbRows = rows;
        ColNames = description.ColNames;
        ColTypes = description.ColTypes;
        ColSizes = description.ColSizes;
        ColFormat = description.ColFormat;
        ColOrder.clear();
        RowHeight = 20.0;
        ColumnWidths.resize(NbCols, 150.0);
    }
};

} // namespace Blocks
