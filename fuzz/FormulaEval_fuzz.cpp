// libFuzzer target for evaluating a formula as a user types it in a worksheet
// cell: the input is the formula text (without "="), evaluated in a cell of
// the evaluator tests' small worksheet beside their data sheet "DF".
// Whatever the text, the evaluation ends; an error result reads as an error
// text, as the cell keeps it; evaluated again by a fresh evaluator the
// formula gives the same result (RAND aside).
// Fuzz sources: formula sheets app ui gpu data core
#include "formula/parse/ETypes.h"
#include "formula/parse/FormulaParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The repository's copy of the program's "Data" folder (the sentiment
// lexicon), where the tests' world looks for the build's.
const std::string& RepositoryFolder()
{
    static const std::string folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "resources";
    return folder;
}

} // namespace

#define TARVO_BINARY_DIR RepositoryFolder()
#include "formula/eval/DashEvalFixture.h"

namespace {

std::string Evaluate(const std::string& formula, int& kind)
{
    kind = DASHEVAL::KindNone;
    eval_test::World world;
    return world.Evaluate(formula, &kind);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // A formula a user types is short; longer inputs only slow the search.
    if (size > 1024)
        return 0;
    const std::string formula(reinterpret_cast<const char*>(data), size);
    // The tests' grid links every cell of a worksheet range one by one: a
    // range of more cells than its small sheet holds only slows the search.
    FormulaParser parser;
    for (const Blocks::Coordinate& ref : parser.Parse(formula).ranges)
        if (std::max(ref.col0, ref.col1) > 64 || std::max(ref.row0, ref.row1) > 64)
            return 0;
    int kind = 0;
    const std::string first = Evaluate(formula, kind);
    // The cell keeps an error by its text: the text must name one.
    if (kind == DASHEVAL::KindError && DASHEVAL::ETypes::GetErrorType(first) == 0)
        std::abort();
    std::string upper = formula;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("RAND") == std::string::npos) {
        int again = 0;
        if (Evaluate(formula, again) != first || again != kind)
            std::abort();
    }
    return 0;
}
