// A project's dataframe folder for the dataframe edit tests: the hub fields
// pointing at a scratch folder, a pool with enough idle workers to split the
// work, stored dataframes written by the independent test writer, and
// readers and configurations over them.
#pragma once

#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

using EditCells = std::vector<std::optional<std::string>>;

inline FradHubFields& EditHub()
{
    static FradHubFields fields;
    return fields;
}

class DFEditTest : public testing::Test {
protected:
    std::filesystem::path folder = ScratchDir("dfedit");
    std::filesystem::path temp = folder / "temp";

    void SetUp() override
    {
        std::filesystem::create_directories(temp);
        EditHub().DataframeFolder = folder.string();
        EditHub().ProjectTempFolder = temp.string();
        EditHub().MappedFiles = true;
        FradSeams::SetHubReader([] { return EditHub(); });
        previous_ = TPOOL;
        pool_ = std::make_unique<ch_ThreadPool>(Workers());
        SetTPOOL(pool_.get());
    }
    void TearDown() override
    {
        SetTPOOL(previous_);
        pool_.reset();
        FradSeams::SetHubReader(nullptr);
    }
    // Eight idle workers make a part count of five.
    virtual unsigned char Workers() const { return 8; }

    // The table written under name, as a data sheet's configuration.
    Blocks::DataSConfig Write(const FradTestTable& table, const std::string& name)
    {
        const FradSource source = table.Write(folder, name);
        Blocks::DataSConfig config(name, "");
        config.NbCols = source.NbCols;
        config.NbRows = source.NbRows;
        config.ColNames = source.ColNames;
        config.ColTypes.assign(source.ColTypes.begin(), source.ColTypes.end());
        config.ColSizes.assign(source.ColSizes.begin(), source.ColSizes.end());
        config.ColFormat = source.ColFormat;
        config.SortDir.assign(source.SortDir.begin(), source.SortDir.end());
        config.FilterCol.assign(source.FilterCol.begin(), source.FilterCol.end());
        return config;
    }

    // A reader connected to the configuration.
    std::unique_ptr<IO_Frad> Open(const Blocks::DataSConfig& config)
    {
        auto reader = std::make_unique<IO_Frad>(folder.string(), true, 20);
        reader->Connect(&config);
        return reader;
    }

    std::string File(const std::string& name) const { return ReadFile(folder / name); }

    // The files of the folder and of temp/, by name.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    ch_ThreadPool* previous_ = nullptr;
    std::unique_ptr<ch_ThreadPool> pool_;
};

// One stored dataframe, written in SetUp and open in a reader.
class DFTableTest : public DFEditTest {
protected:
    FradTestTable table;
    std::string name;
    Blocks::DataSConfig config;
    std::unique_ptr<IO_Frad> reader;

    DFTableTest(FradTestTable t, std::string n) : table(std::move(t)), name(std::move(n)) {}
    void SetUp() override
    {
        DFEditTest::SetUp();
        config = Write(table, name);
        reader = Open(config);
        ASSERT_TRUE(reader->IsConnected());
    }
};

inline std::string Words32(const std::vector<uint32_t>& entries)
{
    std::string bytes(entries.size() * 4, '\0');
    if (!entries.empty())
        std::memcpy(bytes.data(), entries.data(), bytes.size());
    return bytes;
}

// The table with only the listed rows (in list order) of every column.
inline FradTestTable PickRows(const FradTestTable& table, const std::vector<uint32_t>& rows)
{
    FradTestTable out;
    for (const FradTestColumn& column : table.Columns) {
        FradTestColumn picked = column;
        picked.Cells.clear();
        for (uint32_t r : rows)
            picked.Cells.push_back(column.Cells[r]);
        out.Columns.push_back(picked);
    }
    return out;
}

// The table with only the listed columns, in list order.
inline FradTestTable PickColumns(const FradTestTable& table, const std::vector<int>& columns)
{
    FradTestTable out;
    for (int c : columns)
        out.Columns.push_back(table.Columns[c]);
    return out;
}

} // namespace tarvo::test
