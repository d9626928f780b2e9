// The user settings record on its own: values as the file gives them, a
// damaged file, and a write that cannot finish.
#include "app/UserSettingsData.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using AppCore::UserSettingsData;
using tarvo::test::ReadFile;
using tarvo::test::WriteFile;

// Gives each test a scratch folder and checks how a settings record moves to and from the file
// inside it. ReadFromDisk and WriteToDisk take the folder, while File() names the file itself, so
// a test can plant raw bytes or inspect what was written. Whole records are compared, so a field
// changed by mistake fails the test as surely as a field read wrongly.
class UserSettingsFile : public ::testing::Test {
protected:
    void SetUp() override { folder = tarvo::test::ScratchDir("usersettings"); }
    std::filesystem::path File() const { return folder / "TVO_User.settings"; }
    std::filesystem::path folder;
};

TEST_F(UserSettingsFile, ValuesReadAsTheFileGivesThem)
{
    // The braces follow the order in which the record is written: Analytics, Count, TemplateDisp,
    // ServerDefaultLimit, LineMode.
    struct Case {
        const char* file;
        UserSettingsData expected;
    };
    // 4294967297 is 2^32 + 1, so its low 32 bits give a Count of 1.
    const Case cases[] = {
        // An integer keeps its low 32 bits; a fraction keeps the default.
        {R"({"User":{"Count":4294967297}})", {1, 1, true, -1, -1}},
        {R"({"User":{"Count":2.0,"Analytics":-3}})", {-3, 0, true, -1, -1}},
        {R"({"User":{"ServerDefaultLimit":18446744073709551615,"TemplateDisp":false}})", {1, 0, false, -1, -1}},
        {R"({"User":{"ServerDefaultLimit":-9223372036854775808,"LineMode":2}})",
         {1, 0, true, INT64_MIN, 2}},
        {"{\n \"Extra\": 1,\n \"User\" : {\"LineMode\":0, \"Count\": -5 }\n}\n", {1, -5, true, -1, 0}},
        {R"({"User":5})", {1, 0, true, -1, -1}},
    };
    for (const Case& c : cases) {
        WriteFile(File(), c.file);
        // The sevens must not survive: a file that parses starts from the defaults, even when
        // "User" is a number and gives no fields.
        UserSettingsData record{7, 7, false, 7, 7};
        record.ReadFromDisk(folder);
        EXPECT_EQ(record, c.expected) << c.file;
    }
}

TEST_F(UserSettingsFile, WrittenBytesReadBackTheSameRecord)
{
    const UserSettingsData record{0, 1, true, -1, -1};
    record.WriteToDisk(folder);
    EXPECT_EQ(ReadFile(File()),
              R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})");
    // The largest 64-bit value would be rounded if it passed through a double, so this pair also
    // checks that integers stay integers.
    const UserSettingsData other{-2, 2147483647, false, 9223372036854775807, 2};
    other.WriteToDisk(folder);
    UserSettingsData back;
    back.ReadFromDisk(folder);
    EXPECT_EQ(back, other);
    EXPECT_FALSE(std::filesystem::exists(folder / "TVO_User.settings.tmp"));
}

TEST_F(UserSettingsFile, DamagedFileIsReportedKeptAndLeavesTheRecord)
{
    // One file cut off in mid-object, one with no bytes, and one that is not text.
    for (const char* bytes : {"{\"User\":{\"Count\":12,", "", "\xff\xfe garbage"}) {
        WriteFile(File(), bytes);
        UserSettingsData record{0, 41, false, 500, 2};
        tarvo::test::StdoutCapture out;
        record.ReadFromDisk(folder);
        const std::string printed = out.Text();
        EXPECT_EQ(record, (UserSettingsData{0, 41, false, 500, 2})) << bytes;
        // rfind with position 0 matches only at the start, so a result of 0 means the output
        // begins with this message.
        EXPECT_EQ(printed.rfind("[ERROR] Unable to read TVO_User.settings file - ", 0), 0u) << printed;
        EXPECT_NE(printed.find("TVO_User.settings.bad"), std::string::npos) << printed;
        // The copy survives the write that replaces the damaged file.
        record.WriteToDisk(folder);
        EXPECT_EQ(ReadFile(folder / "TVO_User.settings.bad"), bytes);
        EXPECT_EQ(ReadFile(File()).substr(0, 9), "{\"User\":{");
    }
}

TEST_F(UserSettingsFile, AWriteThatCannotFinishLeavesTheOldFile)
{
    const UserSettingsData old{1, 5, true, 500, -1};
    old.WriteToDisk(folder);
    const std::string before = ReadFile(File());
    // The temporary file's name is taken by a folder with something in it.
    WriteFile(folder / "TVO_User.settings.tmp" / "inside", "x");
    tarvo::test::StdoutCapture out;
    UserSettingsData{1, 6, true, 20, -1}.WriteToDisk(folder);
    EXPECT_EQ(out.Text().rfind("[ERROR] Unable to write TVO_User.settings file - ", 0), 0u);
    // The new record goes to the temporary name first, so a failure there never touches the old
    // bytes.
    EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(UserSettingsFile, MissingFileLeavesTheRecord)
{
    // Unlike a damaged file, a missing one is normal: the record keeps its values and nothing is
    // printed.
    UserSettingsData record{0, 9, false, 3, 1};
    tarvo::test::StdoutCapture out;
    record.ReadFromDisk(folder);
    EXPECT_EQ(record, (UserSettingsData{0, 9, false, 3, 1}));
    EXPECT_EQ(out.Text(), "");
}

} // namespace
