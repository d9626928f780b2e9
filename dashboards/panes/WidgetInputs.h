// Two widget kinds without a value: the search box (a one-line text field
// with an icon) and the image button (a picture that can open a web link).
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dashboards/panes/WidgetCard.h"

namespace UILib {
class UITextMap;
struct UITextFormat;
}

class WidgetInput : public virtual WidgetObj {
public:
    explicit WidgetInput(WidgetCard& card);
    ~WidgetInput() override;

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;

    std::string Name;
    ImRect FrameRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect TextRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect IconRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::unique_ptr<UILib::UITextFormat> Format;
    std::unique_ptr<UILib::UITextMap> Text;
};

class WidgetButton : public virtual WidgetObj {
public:
    explicit WidgetButton(WidgetCard& card);

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;
    void GetAssets(std::vector<std::string>& files) override;

    // Finds the picture among the dashboard's assets (copying a readable
    // picture in when it is not there yet) and reads its size; false while
    // there is no readable picture.
    bool LoadImage();
    // What a press on the picture does: opens an http or https link of a
    // "Link" button; false when nothing was opened.
    bool Press();

    std::string Kind;
    std::string ImagePath;
    bool Loaded = false;
    float ImageWidth = 0.0f;
    float ImageHeight = 0.0f;
    bool NoClick = false;
    std::string Action;
    std::string Url;
};
