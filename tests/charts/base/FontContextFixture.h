// A Dear ImGui context of the test's own with the default font, for chart
// code that measures labels without a window.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>

namespace charts_test {

// The context, made current while it lives.
class FontContext {
public:
    FontContext()
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~FontContext() { ImGui::DestroyContext(context_); }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

private:
    ImGuiContext* context_ = nullptr;
};

class FontContextTest : public ::testing::Test {
protected:
    void SetUp() override { fonts_.emplace(); }
    void TearDown() override { fonts_.reset(); }

private:
    std::optional<FontContext> fonts_;
};

} // namespace charts_test
