// A long outside text (a cell, a column name) in a small box: laid out whole,
// as the box's text was every frame, against laid out only as far as the box
// shows, and against a frame that finds the layout kept. The limit beside
// the part shown is a short text of the bytes the box can show laid out
// alone: the part of a text of any length must cost about that, while the
// whole grows with the text.
#include <benchmark/benchmark.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

#include "bench/support/BenchUi.h"

namespace {

const ImRect kBox(0, 0, 150, 60);

UILib::UITextFormat Wrapped()
{
    UILib::UITextFormat format;
    format.wrap = UILib::UITextWrapChar;
    format.alignX = format.alignY = 0.5f;
    return format;
}

// Two texts of n bytes that differ in their first byte: a fit of one after
// the other finds its layout changed.
std::string Long(size_t n, char first)
{
    std::string text(n, 'w');
    text[0] = first;
    return text;
}

void BM_LayOutWholeText(benchmark::State& state)
{
    BenchFontContext fonts;
    UILib::UITextMap map(UILib::UITextMap::ModeReadOnly, "", Wrapped(), kBox);
    const std::string text = Long(size_t(state.range(0)), 'a');
    for (auto _ : state) {
        map.Set(text, kBox, Wrapped());
        benchmark::DoNotOptimize(map.textHeight);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LayOutWholeText)->Arg(1 << 16)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_LayOutShownPart(benchmark::State& state)
{
    BenchFontContext fonts;
    UILib::UIShownText shown;
    const std::string a = Long(size_t(state.range(0)), 'a'), b = Long(size_t(state.range(0)), 'b');
    bool flip = false;
    for (auto _ : state) {
        shown.Fit((flip = !flip) ? a : b, kBox, Wrapped());
        benchmark::DoNotOptimize(shown.Map().textHeight);
    }
    state.counters["layouts"] = double(shown.Layouts());
}
BENCHMARK(BM_LayOutShownPart)->Arg(1 << 16)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// A frame that draws the same text: the layout is kept.
void BM_FitKeptText(benchmark::State& state)
{
    BenchFontContext fonts;
    UILib::UIShownText shown;
    const std::string text = Long(size_t(state.range(0)), 'a');
    for (auto _ : state) {
        shown.Fit(text, kBox, Wrapped());
        benchmark::DoNotOptimize(shown.Map().textHeight);
    }
    state.counters["layouts"] = double(shown.Layouts());
}
BENCHMARK(BM_FitKeptText)->Arg(1 << 16)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// The limit: a text of just the bytes the box can show, laid out alone.
void BM_LayOutBoxWorthOfText(benchmark::State& state)
{
    BenchFontContext fonts;
    const std::string whole = Long(1 << 20, 'a');
    const std::string text = whole.substr(0, UILib::UIShownTextBytes(whole, kBox.GetWidth(), kBox.GetHeight(), Wrapped()));
    UILib::UITextMap map(UILib::UITextMap::ModeReadOnly, "", Wrapped(), kBox);
    for (auto _ : state) {
        map.Set(text, kBox, Wrapped());
        benchmark::DoNotOptimize(map.textHeight);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_LayOutBoxWorthOfText)->Unit(benchmark::kMicrosecond);

} // namespace
