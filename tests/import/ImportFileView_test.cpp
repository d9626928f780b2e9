// The shared view of an imported file: readers of one file share its
// mapping, a file replaced or changed since gets its own, and the view
// reads like the file engine (mark left out, empty files empty, no folders).
#include "import/ImportFileView.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Blocks::ImportFileView;

std::string ViewText(const ImportFileView& view)
{
    return std::string(reinterpret_cast<const char*>(view.Data()), view.Size());
}

TEST(ImportFileView, ReadersOfOneFileShareItsMappingUntilTheLastCloses)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    const auto path = tarvo::test::WriteFile(folder / "a.csv", "a,b\n1,2\n").string();
    ImportFileView reader, diagnostic;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_TRUE(diagnostic.Open(path));
    EXPECT_EQ(reader.Data(), diagnostic.Data());
    EXPECT_EQ(ViewText(diagnostic), "a,b\n1,2\n");
    EXPECT_EQ(diagnostic.Path(), path);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(ViewText(diagnostic), "a,b\n1,2\n"); // still mapped for the other reader
    diagnostic.Close();
    EXPECT_EQ(diagnostic.Data(), nullptr);
    EXPECT_EQ(diagnostic.Size(), 0u);
}

TEST(ImportFileView, AReplacedOrResizedFileIsMappedAfresh)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    const auto path = folder / "a.csv";
    tarvo::test::WriteFile(path, "old,text\n");
    ImportFileView first;
    ASSERT_TRUE(first.Open(path.string()));
    // A new file under the same name, as an editor saves it.
    tarvo::test::WriteFile(folder / "b.csv", "new,longer,text\n");
    std::filesystem::rename(folder / "b.csv", path);
    ImportFileView second;
    ASSERT_TRUE(second.Open(path.string()));
    EXPECT_NE(first.Data(), second.Data());
    EXPECT_EQ(ViewText(second), "new,longer,text\n");
    EXPECT_EQ(ViewText(first), "old,text\n");
}

TEST(ImportFileView, ReadsLikeTheFileEngine)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    ImportFileView view;
    ASSERT_TRUE(view.Open(tarvo::test::WriteFile(folder / "bom.csv", "\xEF\xBB\xBFx,y\n").string()));
    EXPECT_EQ(ViewText(view), "x,y\n");
    ASSERT_TRUE(view.Open(tarvo::test::WriteFile(folder / "empty.csv", "").string()));
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(view.Size(), 0u);
    EXPECT_EQ(view.Data(), nullptr);
    EXPECT_FALSE(view.Open(folder.string()));
    EXPECT_FALSE(view.Open((folder / "missing.csv").string()));
    EXPECT_FALSE(view.IsOpen());
}

} // namespace
