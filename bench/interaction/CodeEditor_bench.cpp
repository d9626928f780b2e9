// The code editor on long texts: the Python formatter and the highlight pass
// over 10,000 lines, and one keystroke (relayout and recipe scan) in a
// data sheet's step code of 500, 2,000 and 32,000 lines, whose cost must not
// grow with the code. Each prints beside a plain loop over the
// same characters in the same run, the speed a one-pass restyle should stay
// near; the keystroke also beside the relayout alone, which the rescan of
// the edited lines should barely add to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "bench/support/BenchUi.h"
#include "interaction/editors/CodeEditor.h"
#include "interaction/editors/DataframeEditors.h"
#include "server/ServerRecipeManager.h"
#include "support/RecipeTestRegistry.h"

namespace {

std::string CodeBenchPython(int lines)
{
    static const char* const text[] = {"def compute(values, factor):\n", "    total = -1.5\n",
                                       "    for v in values[1:]:\n", "        total += v * factor  # scale\n",
                                       "    return str(total) + 'done'\n"};
    std::string out;
    for (int i = 0; i < lines; ++i)
        out += text[i % 5];
    return out;
}

std::string CodeBenchSteps(int lines)
{
    static const char* const text[] = {"FILTER(B:B,\"x\")\n", "SORT(A:A)\n", "# a comment line\n",
                                       "PAIR(\"a\",\"b\")\n"};
    std::string out = "CROSSLINK(\"Src\")\n";
    for (int i = 1; i < lines; ++i)
        out += text[i % 4];
    return out;
}

// The bytes of every character, as the restyle passes read them.
int64_t CodeBenchPlainLoop(const CodeEditor::CharStore& chars)
{
    int64_t sum = 0;
    for (const auto& c : chars)
        sum += c.ch + c.style;
    return sum;
}

void BM_FormatPython10000Lines(benchmark::State& state)
{
    BenchUiContext ui;
    CodeEditor editor;
    editor.CodeMap.Set(CodeBenchPython(10000));
    CodeEditor::CharStore& chars = editor.CodeMap.chars;
    for (auto _ : state) {
        // Both class sets in turn, so every pass writes every class.
        for (auto& c : chars)
            c.style = 0;
        int first = 0, end = 0;
        CodeEditor::FormatPython(chars, first, end);
        benchmark::DoNotOptimize(end);
    }
    state.counters["chars"] = double(chars.size());
}
BENCHMARK(BM_FormatPython10000Lines)->Unit(benchmark::kMillisecond);

// The limit: the plain loop over a text's characters.
void CodeBenchLimit(benchmark::State& state, const std::string& text)
{
    BenchUiContext ui;
    CodeEditor editor;
    editor.CodeMap.Set(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeBenchPlainLoop(editor.CodeMap.chars));
}

void BM_FormatPythonLimitPlainLoop(benchmark::State& state) { CodeBenchLimit(state, CodeBenchPython(10000)); }
BENCHMARK(BM_FormatPythonLimitPlainLoop)->Unit(benchmark::kMillisecond);

// The pass of one frame: a bracket at the caret far down the text, then the
// instances of a selected word on the visible lines.
void BM_CodeHighlights10000Lines(benchmark::State& state)
{
    BenchUiContext ui;
    CodeEditor editor;
    editor.SetPythonSyntax();
    editor.CodeMap.Set(CodeBenchPython(10000));
    editor.CodeMap.focused = true;
    editor.CodeMap.firstVisibleLine = 5000;
    editor.CodeMap.lastVisibleLine = 5040;
    const int line = editor.CodeMap.lines[5000].first;
    for (auto _ : state) {
        editor.CodeMap.SetCarets({line + 12}); // after "def compute("
        editor.DrawCodeHighlights(editor.CodeMap.chars);
        editor.CodeMap.SetSelection({{line + 4, line + 11}}); // "compute"
        benchmark::DoNotOptimize(editor.SelectionInstances(editor.CodeMap.chars));
    }
}
BENCHMARK(BM_CodeHighlights10000Lines)->Unit(benchmark::kMicrosecond);

class CodeBenchGrid : public AppCore::SheetStateBase {
public:
    CodeBenchGrid() : TUI_PaneBase(nullptr), SheetStateBase(nullptr, 2) {}
};

// state.range(0): the lines of code; state.range(1): 1 with the recipe scan
// of the edited lines, 0 the relayout alone (the limit), 2 with the scan of
// the whole code on every key (the scan told it cannot know what the edit
// changed).
void BM_StepCodeKeystroke(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const int mode = int(state.range(1));
    BenchUiContext ui;
    Blocks::ServerRecipeManager::Publish(tarvo::test::MakeTestRecipeRegistry());
    CodeBenchGrid grid;
    auto editors = std::make_unique<Blocks::DataframeEditors>(grid);
    editors->SetupEditors("Bench", int(Blocks::ServerRecipe::CROSSLINK));
    editors->SetEditor1(CodeBenchSteps(lines));
    UILib::UITextMap& code = editors->Editor1.CodeMap;
    code.useModifyFunction = mode != 0;
    if (mode == 2) {
        code.ModifyFunction = [scan = code.ModifyFunction](CodeEditor::CharStore& chars, int& first, int& end) {
            const int editFirst = first, editEnd = end;
            first = INT_MAX;
            end = -1;
            scan(chars, first, end);
            first = std::min(first, editFirst);
            end = std::max(end, editEnd);
        };
    }
    const int middle = code.lines[size_t(lines / 2)].first + 2;
    int typed = 0;
    for (auto _ : state) {
        // A letter typed, then taken away again: the text stays the same size.
        if (typed % 2 == 0) {
            code.SetCarets({middle});
            code.InsertOrReplace("x");
        } else {
            code.SetSelection({{middle, middle + 1}});
            code.InsertOrReplace("");
        }
        ++typed;
        if (typed % 256 == 0) {
            code.doActions.clear();
            code.undoActions.clear();
        }
        benchmark::DoNotOptimize(editors->RecipeBlocks->Blocks().size());
    }
    state.counters["chars"] = double(code.chars.size());
    editors.reset();
    Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
}
// The edited lines' scan at 500 and 32,000 lines, each beside its relayout
// alone; the whole scan only at 2,000 lines, as the cost a keystroke avoids.
BENCHMARK(BM_StepCodeKeystroke)
    ->Args({500, 1})
    ->Args({500, 0})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({2000, 2})
    ->Args({32000, 1})
    ->Args({32000, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_StepCodeKeystrokeLimitPlainLoop(benchmark::State& state)
{
    CodeBenchLimit(state, CodeBenchSteps(int(state.range(0))));
}
BENCHMARK(BM_StepCodeKeystrokeLimitPlainLoop)->Arg(500)->Arg(32000)->Unit(benchmark::kMicrosecond);

} // namespace
