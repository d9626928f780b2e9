// What the GPU column operation tests share: the real device (lavapipe
// here) with an installed compute manager, and random tables with columns of
// every kind and nulls.
#pragma once

#include "ColumnOpsFixture.h"
#include "gpu/compute/ComputeTestKit.h"

#include "data/values/ColumnTypes.h"
#include "gpu/compute/c_ComputeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace tarvo::test {

// These tests need a live compute manager, so the fixture builds one on the base fixture's device,
// publishes it through the global setter for each test and withdraws it afterwards. The free
// functions below need no device: a seeded generator produces cell texts by column type, and those
// cells are gathered into a table whose contents depend on the row count and seed.
class GpuColumnOpsTest : public ComputeTest {
protected:
    void SetUp() override
    {
        ComputeTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns to here, so without this check
        // the manager would be built on a base that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        compute = std::make_unique<AppCore::ComputeManager>(*base);
        StdoutCapture quiet;
        compute->Init();
        AppCore::SetCOMPUTE(compute.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared before the manager it points to is destroyed, and the
        // manager goes before the base fixture is torn down.
        AppCore::SetCOMPUTE(nullptr);
        compute.reset();
        ComputeTest::TearDown();
    }

    std::unique_ptr<AppCore::ComputeManager> compute;
};

inline std::string RandomCell(int32_t type, std::mt19937& r)
{
    switch (type) {
    case TypeInt: return std::to_string(static_cast<int>(r() % 401) - 200);
    case TypeBigInt:
    case TypeDatetime: return std::to_string((static_cast<int64_t>(r() % 2001) - 1000) * 1000000007ll);
    case TypeFloat: {
        const char* special[] = {"0", "-0", "inf", "-inf", "nan"};
        return r() % 6 == 0 ? special[r() % 5] : std::to_string(static_cast<int>(r() % 2001) - 1000) + ".25";
    }
    case TypeBigFloat: {
        const char* special[] = {"0", "-0", "1e300", "-1e-300", "nan"};
        return r() % 6 == 0 ? special[r() % 5] : std::to_string(static_cast<int>(r() % 20001) - 10000) + ".5";
    }
    default: {
        const char letters[] = "aAbBfFzZ 09-";
        std::string text(r() % 12, ' ');
        // Lengths run from 0 to 11, so empty texts occur; subtracting one from the array size
        // keeps the terminating null out of the cells.
        for (char& c : text)
            c = letters[r() % (sizeof letters - 1)];
        return text;
    }
    }
}

// Columns of every kind, about one cell in eight null.
inline FradTestTable RandomTable(size_t rows, unsigned seed)
{
    std::mt19937 r(seed);
    FradTestTable table;
    const int32_t types[] = {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDatetime};
    for (int32_t type : types) {
        Cells cells;
        for (size_t i = 0; i < rows; ++i)
            cells.push_back(r() % 8 == 0 ? std::nullopt : std::optional<std::string>(RandomCell(type, r)));
        table.Columns.push_back({std::string(1, static_cast<char>('A' + table.Columns.size())), type, std::move(cells), ""});
    }
    return table;
}

} // namespace tarvo::test
