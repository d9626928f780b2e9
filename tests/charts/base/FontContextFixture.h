// A Dear ImGui context of the test's own with the default font, for chart
// code that measures labels without a window.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

namespace charts_test {

class FontContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

private:
    ImGuiContext* context_ = nullptr;
};

} // namespace charts_test
