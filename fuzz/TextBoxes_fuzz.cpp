// libFuzzer target for text drawn in boxes of any size, NaN, infinite and
// huge ones included: a read-only text fitted and drawn in its box, the
// kept layouts of the drawing helpers, an editor's map and the multi-line
// label, in a frame of a headless UI. Whatever the box, nothing converts a
// float past an int (UBSan), a box is empty along an axis that is not
// finite and laid out as such, and a second fit of the same box keeps the
// layout.
// Fuzz sources: tests/ui/support/UiHarness.cpp ui gpu client wire media data core
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/support/UiHarness.h"
#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

tarvo::test::UiHarness* g_ui = nullptr;

// One coordinate: a byte picks a value that breaks arithmetic, or the four
// bytes after it as a float.
float BoxFuzzFloat(std::string_view& input)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    static const float picks[] = {nan, inf, -inf, FLT_MAX, -FLT_MAX, 1e30f, -1e30f, 3e9f, 0.0f, -0.0f, 5.0f, 300.0f};
    if (input.empty())
        return 0.0f;
    const uint8_t pick = uint8_t(input[0]);
    input.remove_prefix(1);
    if (pick < sizeof(picks) / sizeof(picks[0]))
        return picks[pick];
    float raw = 0.0f;
    if (input.size() >= 4) {
        std::memcpy(&raw, input.data(), 4);
        input.remove_prefix(4);
    }
    return raw;
}

bool Finite(const ImRect& r)
{
    return std::isfinite(r.Min.x) && std::isfinite(r.Min.y) && std::isfinite(r.Max.x) && std::isfinite(r.Max.y);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_ui = new tarvo::test::UiHarness(glm::vec2{640.0f, 480.0f});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ImRect box;
    box.Min.x = BoxFuzzFloat(input);
    box.Min.y = BoxFuzzFloat(input);
    box.Max.x = BoxFuzzFloat(input);
    box.Max.y = BoxFuzzFloat(input);
    // The font's scale is the zoom's, a few steps either side of 1: a byte of
    // sixteenths here.
    const float scale = input.empty() ? 1.0f : uint8_t(input[0]) / 16.0f;
    if (!input.empty())
        input.remove_prefix(1);
    const uint8_t flags = input.empty() ? 0 : uint8_t(input[0]);
    if (!input.empty())
        input.remove_prefix(1);
    const std::string text(input);

    UILib::UITextFormat format;
    format.wrap = UILib::UITextWrap(flags % 3);
    format.alignX = (flags >> 2 & 3) / 2.0f;
    format.alignY = (flags >> 4 & 3) / 2.0f;
    format.underline = (flags & 0x40) != 0;
    format.fonts[0].scale = scale;

    const ImRect finite = UILib::UIFiniteBB(box);
    if (!Finite(finite) || !std::isfinite(finite.GetWidth()) || !std::isfinite(finite.GetHeight()))
        std::abort();
    if ((!std::isfinite(box.Min.x) || !std::isfinite(box.Max.x)) && finite.GetWidth() != 0.0f)
        std::abort();
    if ((!std::isfinite(box.Min.y) || !std::isfinite(box.Max.y)) && finite.GetHeight() != 0.0f)
        std::abort();
    g_ui->Frame({}, [&] {
        UILib::UIShownText shown;
        shown.Fit(text, box, format);
        shown.Fit(text, box, format);
        // The same box, however odd, keeps its layout.
        if (shown.Layouts() != 1)
            std::abort();
        // Along an axis that is not finite the box is empty, and the text
        // taken is what that box shows.
        if (shown.Map().GetText().size() >
            UILib::UIShownTextBytes(text, finite.GetWidth(), finite.GetHeight(), format))
            std::abort();
        shown.Draw(box);
        UILib::UIShownTexts().Fit(text, box, format).Draw(box);

        // An editor's map: its box as given, drawn with the text (a few
        // kilobytes of it) in each of the modes that lay out lines.
        const std::string edited = text.substr(0, 4096);
        for (const auto mode : {UILib::UITextMap::ModeSingleLine, UILib::UITextMap::ModeEdit,
                                UILib::UITextMap::ModeLabel}) {
            UILib::UITextMap map(mode, edited, format, box);
            map.autoFocus = false;
            if (!Finite(map.rect))
                std::abort();
            ImRect drawn = box;
            map.Draw(drawn, box);
            map.UpdateRect(box);
            if (!Finite(map.rect))
                std::abort();
            (void)map.GetTextBoundingBox();
        }
        UILib::UIMultiLineTextBB(box, text, 0x000000, 1.0f, 0, {format.alignX, format.alignY}, format.underline,
                                 format.fonts[0].scale);
        UILib::UIAddTextWithFontBB(box, text, 0x000000, 0, {format.alignX, format.alignY});
    });
    g_ui->EndFrame();
    return 0;
}
