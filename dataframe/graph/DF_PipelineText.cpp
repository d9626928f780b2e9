// Step text: the text of one step call, writing it into a data sheet's
// ".formula" file, quoting texts that come from outside, and the column map
// that traces a cross-linked sheet's columns back to its source.
#include "dataframe/graph/DF_Pipeline.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace ImplDF {

std::string JoinArgs(const std::vector<std::string>& args, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += separator;
        text += args[i];
    }
    return text;
}

std::string MakeFunctionString(const std::string& name, const std::vector<std::string>& args)
{
    return name + "(" + JoinArgs(args, ",") + ")\n";
}

std::string QuoteStepText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void UpdateEditor(const std::string& sheetName, const std::string& text, char mode, unsigned long position)
{
    if (mode != 'w' && mode != 'a' && mode != 'i')
        return;
    const std::string folder = EvalGraph::DataFolder();
    // The sheet name becomes a file name: it must stay inside the folder.
    if (folder.empty() || sheetName.empty() || sheetName == "." || sheetName == ".." ||
        sheetName.find_first_of("/\\") != std::string::npos || sheetName.find('\0') != std::string::npos) {
        Report::Error(PrintfText("Failed to create new file: %s", (fs::path(folder) / (sheetName + ".formula")).string().c_str()));
        return;
    }
    const fs::path path = fs::path(folder) / (sheetName + ".formula");
    std::string content;
    std::error_code ec;
    if (mode != 'w' && fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Report::Error(PrintfText("Failed to open file: %s", path.string().c_str()));
            return;
        }
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file written for an empty text holds one zero byte.
        if (content.size() == 1 && content[0] == '\0')
            content.clear();
    }
    if (mode == 'i')
        content.insert(std::min<size_t>(position, content.size()), text);
    else
        content += text;
    if (content.empty())
        content.assign(1, '\0');
    // The step text is the user's work: a failed write leaves the old file.
    std::string error;
    if (!FSWriteFileAtomically(path, content, error))
        Report::Error(PrintfText("Failed to create new file: %s", path.string().c_str()));
}

} // namespace ImplDF

namespace {

// Decimal text with leading blanks and a sign, ending at the first other
// character; false when no digit starts it.
bool ColMapNumber(const std::string& text, int& out)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    return std::from_chars(text.data() + i, text.data() + text.size(), out).ec == std::errc();
}

} // namespace

void DF_UpdateColMap(const std::string& stepName, const std::vector<std::string>& args, std::vector<int>& colMap)
{
    if (args.empty())
        return;
    if (stepName == "CROSSLINK") {
        Blocks::DataSConfig* source = Blocks::Engine().DataSheet(SLib::STR_RemoveQuotes(args[0]));
        if (!source)
            return;
        const int64_t n = static_cast<int64_t>(source->NbCols);
        std::vector<int> picked;
        for (size_t k = 1; k < args.size(); ++k) {
            int v = 0;
            if (ColMapNumber(args[k], v) && v < n)
                picked.push_back(v);
        }
        if (picked.empty()) {
            colMap = source->GetFilledColOrder();
            return;
        }
        if (!source->ColOrder.empty())
            for (int& v : picked)
                if (v >= 0 && v < static_cast<int>(source->ColOrder.size()))
                    v = source->ColOrder[v];
        colMap = std::move(picked);
    } else if (stepName == "GROUPCOUNT" || stepName == "GROUPSUM" || stepName == "GROUPAVERAGE" ||
               stepName == "GROUPOPS") {
        std::vector<int> next;
        next.reserve(args.size());
        for (const std::string& arg : args) {
            int a = -1;
            const bool read = ColMapNumber(arg, a);
            next.push_back(read && a >= 0 && a < static_cast<int>(colMap.size()) ? colMap[a] : -1);
        }
        colMap = std::move(next);
    } else if (stepName == "ADDCOLUMN") {
        colMap.push_back(-1);
    }
}
