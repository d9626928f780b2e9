// Replacing a dataframe index file: a symbolic link planted at the temporary
// name (a project folder from elsewhere) is replaced, never written through.
#include "dataframe/ColumnCells.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(IndexFiles, ReplacingNeverWritesThroughALinkedTemporaryFile)
{
    const fs::path dir = tarvo::test::ScratchDir("index-links");
    const fs::path outside = tarvo::test::WriteFile(dir / "outside" / "victim", "precious");
    const fs::path index = tarvo::test::WriteFile(dir / "project" / "Sheet.cSort", std::string(8, '\0'));
    fs::create_symlink(outside, index.string() + ".tmp");

    const uint32_t entries[] = {2, 0, 1};
    std::string error;
    ASSERT_TRUE(ColumnCells::ReplaceIndexFile(index.string(), entries, 3, error)) << error;
    EXPECT_EQ(tarvo::test::ReadFile(outside), "precious");
    EXPECT_EQ(fs::file_size(index), sizeof(entries));
    EXPECT_FALSE(fs::exists(fs::symlink_status(index.string() + ".tmp")));
}
