// Server recipes: the functions a data sheet's code may call (the built-in
// CONNECT, GETTABLE and SQL, and the recipes of JSON recipe files), each with
// its call template parsed into literal and typed argument parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Blocks {

// The argument types a call template names ("$1<string>"). Scoped: FILE
// and the like must not hide the C library's names.
enum class RecipeArgTypes : int32_t {
    INVALID = 0,
    BOOL = 1,
    INT = 2,
    NUM = 3,
    STRING = 4,
    FILE = 5,
    FOLDER = 6,
    DATE = 7,
    COL = 8,
    CELL = 9,
    DF = 10,
    DFCOL = 11,
    FILECOL = 12,
    JSON = 13,
    LIST = 14,
    FORMULA = 15,
    LINK = 16,
};

// The type a keyword names; INVALID for any other text.
RecipeArgTypes ConvertRecipeArgType(const std::string& keyword);
// The keyword of a type ("invalid" for INVALID).
std::string RecipeArgTypeKeyword(RecipeArgTypes type);
// Resolves the escapes of recipe texts: \" \\ \n \r \t; any other backslash stays.
std::string ParseEscapedStr(const std::string& text);

class ServerRecipe {
public:
    enum RecipeType : int32_t { LIVE = 0, CROSSLINK = 1, NONE = 2 };

    // One piece of a call template: literal text or one argument token.
    struct FormulaPart {
        std::string Text;
        bool Expanding = false;
        bool Required = true;
        int32_t ArgIndex = -1; // -1 for literal text
        RecipeArgTypes ArgType = RecipeArgTypes::INVALID;
        std::string Default;
    };

    // Recipe files larger than this are refused unread.
    static constexpr uint64_t MaxFileBytes = 1 << 20;

    int32_t Index = 0;
    int32_t FolderIndex = -1;
    std::string FileName;
    std::string Path;
    std::string Name;
    std::string Category;
    std::string ToolTip;
    std::string Formula;
    std::string Insert;
    std::string Example;
    std::string FArgs;
    std::vector<FormulaPart> Parts;
    bool Expands = false;
    bool HasOptional = false;
    int32_t NbRequiredArgs = 0;
    int32_t MaxNbArgs = 0;
    std::string ErrorMsg;
    RecipeType Type = static_cast<RecipeType>(-1);
    bool Valid = false;

    // A built-in recipe.
    ServerRecipe(int32_t index, RecipeType type, const std::string& formula, const std::string& farg,
                 const std::string& insert, const std::string& example);
    // A recipe file.
    ServerRecipe(int32_t index, int32_t folderIndex, const std::string& path);

    void Set(const std::string& path);
    void Clear();
    bool ParseFArgs();
    // Positions in Parts of the argument parts, in order.
    void GetFArgs(std::vector<int32_t>& positions) const;
    std::string Log(uint64_t indent) const;

private:
    bool Fail(const std::string& message);
};

class ServerRecipeParser {
public:
    // The string member "Name" of a recipe folder's description file; empty
    // when the file does not give one.
    static void ParseFolderJSON(const std::string& path, std::string& name);
};

} // namespace Blocks
