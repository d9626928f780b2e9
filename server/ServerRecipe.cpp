// Reading one recipe file, its escapes and its call template, and the
// diagnostic description of a recipe.
#include "server/ServerRecipe.h"

#include <simdjson.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/basics/StringLib.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

constexpr const char* kRecipeArgKeywords[] = {"invalid", "bool",   "int",     "num",  "string", "file",
                                              "folder",  "date",   "col",     "cell", "df",     "dfcol",
                                              "filecol", "json",   "list",    "formula", "link"};

const std::string kRecipeQuote = "\"";

// The first member of that key, when the element is an object.
bool RecipeMember(const simdjson::dom::element& root, const char* key, simdjson::dom::element& out)
{
    simdjson::dom::object object;
    if (root.get_object().get(object))
        return false;
    for (auto field : object)
        if (field.key == key) {
            out = field.value;
            return true;
        }
    return false;
}

bool RecipeString(const simdjson::dom::element& value, std::string& out)
{
    std::string_view text;
    if (value.get_string().get(text))
        return false;
    out.assign(text);
    return true;
}

// A fixed-width cell of the diagnostic table.
std::string RecipeCell(const std::string& text, size_t width, char fill)
{
    std::string cell = text.substr(0, width);
    cell.append(width - cell.size(), fill);
    return cell;
}

} // namespace

RecipeArgTypes ConvertRecipeArgType(const std::string& keyword)
{
    for (int32_t i = 1; i < static_cast<int32_t>(std::size(kRecipeArgKeywords)); ++i)
        if (keyword == kRecipeArgKeywords[i])
            return static_cast<RecipeArgTypes>(i);
    return RecipeArgTypes::INVALID;
}

std::string RecipeArgTypeKeyword(RecipeArgTypes type)
{
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < static_cast<int32_t>(std::size(kRecipeArgKeywords)) ? kRecipeArgKeywords[i] : "invalid";
}

std::string ParseEscapedStr(const std::string& input)
{
    const std::string text(input.c_str());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* replaced = next == '"' ? "\"" : next == '\\' ? "\\" : next == 'n' ? "\n"
                                                : next == 'r' ? "\r" : next == 't' ? "\t" : nullptr;
            if (replaced) {
                out += replaced;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

ServerRecipe::ServerRecipe(int32_t index, RecipeType type, const std::string& formula, const std::string& farg,
                           const std::string& insert, const std::string& example)
    : Index(index), FArgs(farg), Type(type)
{
    Formula = formula;
    for (char& c : Formula)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Insert = insert;
    Example = example;
    if (ParseFArgs()) {
        Valid = true;
        FolderIndex = 0;
    }
}

ServerRecipe::ServerRecipe(int32_t index, int32_t folderIndex, const std::string& path)
    : Index(index), FolderIndex(folderIndex)
{
    Set(path);
}

void ServerRecipe::Clear()
{
    FileName.clear();
    Path.clear();
    Name.clear();
    Category.clear();
    ToolTip.clear();
    Formula.clear();
    Insert.clear();
    Example.clear();
    FArgs.clear();
    Parts.clear();
    ErrorMsg.clear();
    Expands = false;
    HasOptional = false;
    Valid = false;
    NbRequiredArgs = 0;
    MaxNbArgs = 0;
}

bool ServerRecipe::Fail(const std::string& message)
{
    ErrorMsg = message;
    return false;
}

void ServerRecipe::Set(const std::string& path)
{
    Clear();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) {
        Fail("Server Recipe - Invalid recipe path: " + path);
        return;
    }
    Path = path;
    FileName = fs::path(path).filename().string();
    // A recipe is a few lines: a huge file is refused before it is read.
    const uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (!ec && size > MaxFileBytes) {
        Fail("Server Recipe - Invalid JSON in file: " + FileName + ", error msg: the file is larger than " +
             std::to_string(MaxFileBytes) + " bytes");
        return;
    }
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const simdjson::error_code error = parser.load(path).get(root)) {
        Fail("Server Recipe - Invalid JSON in file: " + FileName + ", error msg: " + simdjson::error_message(error));
        return;
    }
    simdjson::dom::element value;
    if (!RecipeMember(root, "Name", value)) {
        Fail("Server Recipe - Invalid Recipe " + FileName + ", missing parameter: " + kRecipeQuote + "Name" +
             kRecipeQuote);
        return;
    }
    std::string text;
    if (!RecipeString(value, text)) {
        Fail("Server Recipe - Invalid Recipe " + FileName + ", bad parameter: " + kRecipeQuote + "Name" + kRecipeQuote +
             " - not a string");
        return;
    }
    Name = ParseEscapedStr(text);
    const std::pair<const char*, std::string*> optional[] = {{"Category", &Category}, {"ToolTip", &ToolTip},
                                                             {"Formula", &Formula},   {"Insert", &Insert},
                                                             {"Example", &Example},   {"FArg", &FArgs}};
    for (const auto& [key, field] : optional)
        if (RecipeMember(root, key, value) && RecipeString(value, text))
            *field = ParseEscapedStr(text);
    if (!Formula.empty()) {
        std::string upper = Formula;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c < 'A' || c > 'Z') {
                Fail("Server Recipe - Invalid Recipe " + FileName + ", invalid Formula value: " + kRecipeQuote +
                     Formula +
                     kRecipeQuote + ", must be A-Z");
                return;
            }
        }
        Formula = upper;
    }
    if (ParseFArgs()) {
        Valid = true;
        Type = CROSSLINK;
    }
}

bool ServerRecipe::ParseFArgs()
{
    Parts.clear();
    const std::string head = "Invalid Recipe " + FileName + ", ";
    if (FArgs.empty()) {
        if (Formula.empty())
            return true;
        return Fail(head + "missing " + kRecipeQuote + "FArgs" + kRecipeQuote + " value for formula: " + kRecipeQuote +
                    Formula +
                    kRecipeQuote);
    }
    const std::string syntax = head + "syntax error in " + kRecipeQuote + "FArgs" + kRecipeQuote + " value";
    std::set<int32_t> used;
    FormulaPart part;
    auto close = [&]() -> bool {
        if (part.Text.empty())
            return true;
        if (part.ArgIndex >= 0) {
            ++MaxNbArgs;
            if (part.Required)
                ++NbRequiredArgs;
            if (part.ArgIndex < 1 || part.ArgIndex > MaxNbArgs)
                return Fail(head + kRecipeQuote + "FArgs" + kRecipeQuote + " value contains invalid arg index");
            if (!used.insert(part.ArgIndex).second)
                return Fail(head + kRecipeQuote + "FArgs" + kRecipeQuote + " value contains duplicate arg indices");
            if (part.ArgType == RecipeArgTypes::INVALID)
                return Fail(head + kRecipeQuote + "FArgs" + kRecipeQuote + " value contains invalid type");
        }
        Parts.push_back(std::move(part));
        part = FormulaPart();
        return true;
    };
    const std::string& t = FArgs;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        if (t[i] != '$') {
            part.Text += t[i++];
            continue;
        }
        if (!close())
            return false;
        part.Text += t[i++];
        if (i >= n)
            return Fail(syntax);
        if (t[i] == '$') {
            part.Expanding = true;
            Expands = true;
            part.Text += t[i++];
            if (i >= n)
                return Fail(syntax);
        }
        // The argument number: digits up to "<", at least one, within 32 bits.
        int64_t number = 0;
        size_t digits = 0;
        while (i < n && t[i] != '<') {
            if (!std::isdigit(static_cast<unsigned char>(t[i])))
                return Fail(syntax);
            number = std::min<int64_t>(number * 10 + (t[i] - '0'), int64_t(INT32_MAX) + 1);
            ++digits;
            part.Text += t[i++];
        }
        if (i >= n || digits == 0 || number < 1 || number > INT32_MAX)
            return Fail(syntax);
        part.ArgIndex = static_cast<int32_t>(number);
        part.Text += t[i++];
        if (i >= n)
            return Fail(syntax);
        std::string keyword;
        while (i < n && t[i] >= 'a' && t[i] <= 'z') {
            keyword += t[i];
            part.Text += t[i++];
        }
        if (i >= n)
            return Fail(syntax);
        if (t[i] == '=') {
            part.Required = false;
            HasOptional = true;
            part.Text += t[i++];
            while (i < n && t[i] != '>') {
                part.Default += t[i];
                part.Text += t[i++];
            }
            if (i >= n)
                return Fail(syntax);
        } else if (t[i] != '>') {
            return Fail(syntax);
        }
        part.ArgType = ConvertRecipeArgType(keyword);
        part.Text += t[i++];
        if (!close())
            return false;
    }
    if (!close())
        return false;
    if (HasOptional && Expands)
        return Fail(head + kRecipeQuote + "FArg" + kRecipeQuote +
                    " cannot include both optional and expanding arguments");
    bool expandingSeen = false;
    for (const FormulaPart& p : Parts) {
        if (p.ArgIndex < 0)
            continue;
        if ((p.Required && p.ArgIndex > NbRequiredArgs) || (!p.Required && p.ArgIndex <= NbRequiredArgs))
            return Fail(head + kRecipeQuote + "FArgs" + kRecipeQuote + " optional values should be at the end");
        if (p.Expanding) {
            if (p.ArgIndex != MaxNbArgs || expandingSeen)
                return Fail(head + kRecipeQuote + "FArgs" + kRecipeQuote +
                            " allows only one expanding value and it must at the end");
            expandingSeen = true;
        }
    }
    return true;
}

void ServerRecipe::GetFArgs(std::vector<int32_t>& positions) const
{
    positions.clear();
    for (size_t i = 0; i < Parts.size(); ++i)
        if (Parts[i].ArgIndex >= 0)
            positions.push_back(static_cast<int32_t>(i));
}

std::string ServerRecipe::Log(uint64_t indent) const
{
    const std::string p(indent, ' ');
    const char* type = Type == LIVE ? "LIVE" : Type == CROSSLINK ? "CROSSLINK" : "NONE";
    std::string out = p + SLib::ColorizeText("RECIPE: ", 96) + FileName + ", Type: " + type + "\n";
    if (!Valid)
        return out + p + SLib::ColorizeText("  Error: ", 91) + ErrorMsg + "\n";
    out += p + "  Category: " + Category + "\n";
    out += p + "  Formula: " + Formula + "\n";
    if (!Formula.empty()) {
        out += p + "  FArg: " + FArgs + "\n";
        out += p + "  Expands: " + (Expands ? "true" : "false") + "\n";
        out += p + "  Nb Required Args: " + std::to_string(NbRequiredArgs) + "\n";
        if (HasOptional)
            out += p + "  Max Nb Args: " + std::to_string(MaxNbArgs) + "\n";
        out += p + "  PROCESSED FORMULA: \n";
        out += p + "  " + RecipeCell("[ ]", 12, '-') + RecipeCell("Str", 20, '-') + RecipeCell("Index", 12, '-') +
               RecipeCell("Type", 12, '-') + RecipeCell("Exp", 12, '-') + RecipeCell("Req", 12, '-') +
               RecipeCell("Default", 12, '-') + "\n";
        for (size_t i = 0; i < Parts.size(); ++i) {
            const FormulaPart& part = Parts[i];
            out += p + "  " + RecipeCell("[" + std::to_string(i) + "]", 12, ' ') + RecipeCell(part.Text, 20, ' ') +
                   RecipeCell(std::to_string(part.ArgIndex), 12, ' ') +
                   RecipeCell(RecipeArgTypeKeyword(part.ArgType), 12, ' ') +
                   RecipeCell(part.Expanding ? "Y" : "N", 12, ' ') + RecipeCell(part.Required ? "Y" : "N", 12, ' ') +
                   RecipeCell(part.Default, 12, ' ') + "\n";
        }
    }
    return out + p + "  Insert: " + Insert + "\n" + p + "  Example: " + Example;
}

void ServerRecipeParser::ParseFolderJSON(const std::string& path, std::string& name)
{
    name.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > ServerRecipe::MaxFileBytes)
        return;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.load(path).get(root))
        return;
    simdjson::dom::element value;
    std::string text;
    if (RecipeMember(root, "Name", value) && RecipeString(value, text))
        name = text;
}

} // namespace Blocks
