// The files of an import: the shared view of an imported file (readers of
// one file share its mapping, a file replaced or changed since gets its own,
// and the view reads like the file engine: mark left out, empty files empty,
// no folders) and the converter's output file.
#include "import/ImportFileView.h"
#include "import/SheetConverterFile.h"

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

namespace {

// The converter's output file: created at its size, written at positions,
// never past its end, synced.
TEST(ConvertedFile, WritesWithinItsSizeOnlyAndSyncs)
{
    const auto folder = tarvo::test::ScratchDir("convertedfile");
    const std::string path = (folder / "out.partial").string();
    Blocks::ConvertedFile file;
    ASSERT_TRUE(file.Create(path, 8)) << file.Error();
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_TRUE(file.WriteAt("ab", 2, 6));
    EXPECT_TRUE(file.WriteAt("xy", 2, 0));
    EXPECT_FALSE(file.WriteAt("abc", 3, 6)); // would grow the file
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.WriteAt("a", 1, 9));
    file.StartWriteback(0, 8);
    EXPECT_TRUE(file.Sync());
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Sync());
    EXPECT_EQ(tarvo::test::ReadFile(path), std::string("xy\0\0\0\0ab", 8));
    Blocks::ConvertedFile nowhere;
    EXPECT_FALSE(nowhere.Create((folder / "missing" / "out").string(), 1));
    EXPECT_FALSE(nowhere.Error().empty());
}

} // namespace
