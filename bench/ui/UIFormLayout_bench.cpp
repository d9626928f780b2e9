// Layout of a 200-item property form (rows of nested forms with pixel,
// percentage and fill-weight sizes): a full layout, and the per-frame call
// that finds nothing changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/forms/UILibForm.h"

namespace {

// 40 rows, each a nested side-by-side form of a label, an input filling the
// rest and a fixed button, plus a spacer between rows: 200 items in all.
std::unique_ptr<UILib::UIForm> MakeForm()
{
    auto form = std::make_unique<UILib::UIForm>("bench", UILib::UIFormTopToBottom, 0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "8";
    for (int row = 0; row < 40; ++row) {
        UILib::UIForm* line = form->AddForm(UILib::UIFormLeftToRight);
        line->heightText = "24";
        line->marginTopText = "2";
        auto* label = new UILib::UIFormItem(UILib::UIFormKindText);
        label->widthText = "35%";
        label->minDim = {40.0f, 18.0f};
        auto* input = new UILib::UIFormItem(UILib::UIFormKindTextInput);
        input->fillWeight = 1.0f;
        input->marginLeftText = "4";
        input->paddingLeftText = input->paddingRightText = "3";
        auto* button = new UILib::UIFormItem(UILib::UIFormKindButton);
        button->minDim = {24.0f, 24.0f};
        line->AddCustomItem(label);
        line->AddCustomItem(input);
        line->AddCustomItem(button);
        auto* spacer = new UILib::UIFormItem(UILib::UIFormKindSpacer);
        spacer->heightText = std::to_string(row % 3 + 2);
        form->AddCustomItem(spacer);
    }
    return form;
}

void BM_FormLayout200(benchmark::State& state)
{
    auto form = MakeForm();
    for (auto _ : state) {
        form->RequestUpdate();
        form->UpdateDim(420.0f, 600.0f);
        benchmark::DoNotOptimize(form->contentDim);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}
BENCHMARK(BM_FormLayout200)->Unit(benchmark::kMicrosecond);

// What every frame costs when the page did not change.
void BM_FormUpdateDimUnchanged(benchmark::State& state)
{
    auto form = MakeForm();
    form->UpdateDim(420.0f, 600.0f);
    for (auto _ : state) {
        form->UpdateDim(420.0f, 600.0f);
        benchmark::DoNotOptimize(form->contentDim);
    }
}
BENCHMARK(BM_FormUpdateDimUnchanged);

// A window resize lays everything out again.
void BM_FormResize200(benchmark::State& state)
{
    auto form = MakeForm();
    float width = 400.0f;
    for (auto _ : state) {
        width = width == 400.0f ? 401.0f : 400.0f;
        form->UpdateDim(width, 600.0f);
        benchmark::DoNotOptimize(form->contentDim);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}
BENCHMARK(BM_FormResize200)->Unit(benchmark::kMicrosecond);

} // namespace
