// Recipe files and call templates: the exact messages of every refusal, the
// parts of a template, the escapes of recipe texts and the description.
#include "server/ServerRecipe.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

using Blocks::RecipeArgTypes;
using Blocks::ServerRecipe;

const std::string Q = "\"";

ServerRecipe FromFile(const std::string& json, const std::string& file = "r.recipe")
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("recipes") / file, json);
    return ServerRecipe(3, 1, path.string());
}

ServerRecipe FromTemplate(const std::string& farg)
{
    return FromFile("{\"Name\":\"n\",\"Formula\":\"F\",\"FArg\":" + std::string("\"") + farg + "\"}");
}

TEST(ServerRecipe, RecipeFilesAreReadOrRefusedWithTheirMessage)
{
    const struct {
        const char* what;
        std::string json;
        std::string error;
    } cases[] = {
        {"name only", R"J({"Name":"Only"})J", ""},
        {"lower-case formula", R"J({"Name":"n","Formula":"connect","FArg":"CONNECT($1<string>)"})J", ""},
        {"optional key of another type", R"J({"Name":"n","Category":3})J", ""},
        {"not JSON", "{\"Name\":", "Server Recipe - Invalid JSON in file: r.recipe, error msg: "},
        {"empty object", "{}", "Server Recipe - Invalid Recipe r.recipe, missing parameter: \"Name\""},
        {"array", "[1,2]", "Server Recipe - Invalid Recipe r.recipe, missing parameter: \"Name\""},
        {"name a number", R"J({"Name":5})J", "Server Recipe - Invalid Recipe r.recipe, bad parameter: \"Name\" - not a string"},
        {"name an object", R"J({"Name":{"a":1}})J",
         "Server Recipe - Invalid Recipe r.recipe, bad parameter: \"Name\" - not a string"},
        {"first name counts", R"J({"Name":1,"Name":"later"})J",
         "Server Recipe - Invalid Recipe r.recipe, bad parameter: \"Name\" - not a string"},
        {"underscore in formula", R"J({"Name":"n","Formula":"MY_FUNC","FArg":"MY_FUNC()"})J",
         "Server Recipe - Invalid Recipe r.recipe, invalid Formula value: \"MY_FUNC\", must be A-Z"},
        {"digit in formula", R"J({"Name":"n","Formula":"F2","FArg":"F2()"})J",
         "Server Recipe - Invalid Recipe r.recipe, invalid Formula value: \"F2\", must be A-Z"},
        {"FArgs instead of FArg", R"J({"Name":"n","Formula":"F","FArgs":"F($1<int>)"})J",
         "Invalid Recipe r.recipe, missing \"FArgs\" value for formula: \"F\""},
        {"deep nesting", "{\"Name\":\"n\",\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
         "Server Recipe - Invalid JSON in file: r.recipe, error msg: "},
        {"huge text", "{\"Name\":\"" + std::string(ServerRecipe::MaxFileBytes, 'a') + "\"}",
         "Server Recipe - Invalid JSON in file: r.recipe, error msg: the file is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ServerRecipe recipe = FromFile(c.json);
        if (c.error.empty()) {
            EXPECT_TRUE(recipe.Valid) << recipe.ErrorMsg;
            EXPECT_EQ(recipe.Type, ServerRecipe::CROSSLINK);
            EXPECT_EQ(recipe.ErrorMsg, "");
        } else {
            EXPECT_FALSE(recipe.Valid);
            EXPECT_EQ(recipe.ErrorMsg.substr(0, c.error.size()), c.error);
            if (c.error.back() != ' ') {
                EXPECT_EQ(recipe.ErrorMsg, c.error);
            }
        }
    }
    EXPECT_EQ(FromFile(R"J({"Name":"n","Formula":"connect","FArg":"CONNECT($1<string>)"})J").Formula, "CONNECT");
    const ServerRecipe only = FromFile(R"J({"Name":"Only"})J");
    EXPECT_TRUE(only.Parts.empty());
    EXPECT_EQ(only.NbRequiredArgs, 0);
    EXPECT_EQ(only.MaxNbArgs, 0);
    EXPECT_EQ(only.Index, 3);
    EXPECT_EQ(only.FolderIndex, 1);
    const ServerRecipe missing(0, 0, "/no/such/file.recipe");
    EXPECT_EQ(missing.ErrorMsg, "Server Recipe - Invalid recipe path: /no/such/file.recipe");
    EXPECT_EQ(static_cast<int>(missing.Type), -1);
}

TEST(ServerRecipe, TemplatesParseIntoPartsOrNameTheirFault)
{
    const std::string head = "Invalid Recipe r.recipe, ";
    const std::string syntax = head + "syntax error in \"FArgs\" value";
    const struct {
        std::string farg, error;
    } cases[] = {
        {"F($1<int>,$3<int>)", head + "\"FArgs\" value contains invalid arg index"},
        {"F($2<int>,$1<int>)", head + "\"FArgs\" value contains invalid arg index"},
        {"F($1<int>,$1<int>)", head + "\"FArgs\" value contains duplicate arg indices"},
        {"F($1<integer>)", head + "\"FArgs\" value contains invalid type"},
        {"F($1<>)", head + "\"FArgs\" value contains invalid type"},
        {"F($1<Int>)", syntax},
        {"F($1int)", syntax},
        {"F($0<int>)", syntax},
        {"F($1<int", syntax},
        {"F(x)$", syntax},
        {"F($<int>)", syntax},
        {"F($$<int>)", syntax},
        {"F($99999999999<int>)", syntax},
        {"F($1<int=5>,$2<int>)", head + "\"FArgs\" optional values should be at the end"},
        {"F($$1<int>,$2<int>)", head + "\"FArgs\" allows only one expanding value and it must at the end"},
        {"F($1<int>,$$2<int=3>)", head + "\"FArg\" cannot include both optional and expanding arguments"},
        {"F($1<string=a=b>)", ""},
        {"F($1<string=>)", ""},
        {"F($1<int>", ""},
        {"$1<int>$2<int>", ""},
    };
    for (const auto& c : cases) {
        const ServerRecipe recipe = FromTemplate(c.farg);
        EXPECT_EQ(recipe.ErrorMsg, c.error) << c.farg;
        EXPECT_EQ(recipe.Valid, c.error.empty()) << c.farg;
    }
    EXPECT_EQ(FromTemplate("F($1<string=a=b>)").Parts[1].Default, "a=b");
    EXPECT_EQ(FromTemplate("$1<int>$2<int>").Parts.size(), 2u);

    // Every type keyword.
    const char* keywords[] = {"bool", "int",  "num", "string", "file", "folder", "date",    "col",
                              "cell", "df",   "dfcol", "filecol", "json", "list", "formula", "link"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Blocks::ConvertRecipeArgType(keywords[i]), static_cast<RecipeArgTypes>(i + 1));
        EXPECT_EQ(FromTemplate(std::string("F($1<") + keywords[i] + ">)").Parts[1].ArgType,
                  static_cast<RecipeArgTypes>(i + 1));
    }
    EXPECT_EQ(Blocks::ConvertRecipeArgType("Int"), RecipeArgTypes::INVALID);
}

TEST(ServerRecipe, WorkedExampleAndBuiltInRecipes)
{
    const ServerRecipe recipe = FromTemplate("F($1<string>,$2<int=10>)");
    ASSERT_TRUE(recipe.Valid) << recipe.ErrorMsg;
    ASSERT_EQ(recipe.Parts.size(), 5u);
    const struct {
        std::string text;
        int32_t index;
        RecipeArgTypes type;
        bool required;
        std::string def;
    } parts[] = {{"F(", -1, RecipeArgTypes::INVALID, true, ""},
                 {"$1<string>", 1, RecipeArgTypes::STRING, true, ""},
                 {",", -1, RecipeArgTypes::INVALID, true, ""},
                 {"$2<int=10>", 2, RecipeArgTypes::INT, false, "10"},
                 {")", -1, RecipeArgTypes::INVALID, true, ""}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recipe.Parts[i].Text, parts[i].text);
        EXPECT_EQ(recipe.Parts[i].ArgIndex, parts[i].index);
        EXPECT_EQ(recipe.Parts[i].ArgType, parts[i].type);
        EXPECT_EQ(recipe.Parts[i].Required, parts[i].required);
        EXPECT_EQ(recipe.Parts[i].Default, parts[i].def);
    }
    EXPECT_EQ(recipe.NbRequiredArgs, 1);
    EXPECT_EQ(recipe.MaxNbArgs, 2);
    EXPECT_TRUE(recipe.HasOptional);
    EXPECT_FALSE(recipe.Expands);

    const ServerRecipe connect(0, ServerRecipe::LIVE, "connect", "CONNECT($1<string>,$2<string>)", "CONNECT()", "");
    EXPECT_TRUE(connect.Valid);
    EXPECT_EQ(connect.Formula, "CONNECT");
    EXPECT_EQ(connect.FolderIndex, 0);
    std::vector<int32_t> positions = {9};
    connect.GetFArgs(positions);
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 3}));
    FromFile(R"J({"Name":"n"})J").GetFArgs(positions);
    EXPECT_TRUE(positions.empty());
    const ServerRecipe broken(1, ServerRecipe::LIVE, "X", "X($1<nope>)", "", "");
    EXPECT_FALSE(broken.Valid);
    EXPECT_EQ(broken.ErrorMsg, "Invalid Recipe , \"FArgs\" value contains invalid type");
    EXPECT_EQ(broken.FolderIndex, -1);
}

TEST(ServerRecipe, EscapesDescriptionAndFolderNames)
{
    EXPECT_EQ(Blocks::ParseEscapedStr("a\\nb\\\\c\\\"d\\te\\rf"), "a\nb\\c\"d\te\rf");
    EXPECT_EQ(Blocks::ParseEscapedStr("keep\\q and end\\"), "keep\\q and end\\");
    EXPECT_EQ(FromFile(R"J({"Name":"two\\nlines"})J").Name, "two\nlines");

    const std::string invalid = FromFile("{}").Log(2);
    EXPECT_EQ(invalid, "  \033[96mRECIPE: \033[0mr.recipe, Type: NONE\n  \033[91m  Error: \033[0m" +
                           FromFile("{}").ErrorMsg + "\n");
    const std::string plain = FromFile(R"J({"Name":"n","Category":"c","Insert":"I","Example":"E"})J").Log(0);
    EXPECT_EQ(plain, "\033[96mRECIPE: \033[0mr.recipe, Type: CROSSLINK\n  Category: c\n  Formula: \n  Insert: I\n"
                     "  Example: E");
    const std::string table = FromTemplate("F($1<string>,$2<int=10>)").Log(0);
    EXPECT_NE(table.find("  Max Nb Args: 2\n"), std::string::npos);
    EXPECT_NE(table.find("  [3]         $2<int=10>          2           int         N           N           10"),
              std::string::npos)
        << table;
    EXPECT_NE(table.back(), '\n');

    const auto folder = tarvo::test::ScratchDir("folders");
    std::string name = "old";
    Blocks::ServerRecipeParser::ParseFolderJSON(tarvo::test::WriteFile(folder / "_Folder.json", R"J({"Name":"Maps\\n"})J").string(), name);
    EXPECT_EQ(name, "Maps\\n");
    Blocks::ServerRecipeParser::ParseFolderJSON(tarvo::test::WriteFile(folder / "b.json", R"J({"Name":4})J").string(), name);
    EXPECT_EQ(name, "");
    name = "old";
    Blocks::ServerRecipeParser::ParseFolderJSON((folder / "missing.json").string(), name);
    EXPECT_EQ(name, "");
}

} // namespace
