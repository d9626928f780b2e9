// Search box and image button widgets.
#include "dashboards/panes/WidgetInputs.h"

#include <filesystem>

#include <stb_image.h>

#include "app/user_AppDataIO.h"
#include "core/system/FileLib.h"
#include "core/system/LogManager.h"
#include "data/looks/WidgetRow.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"
#include "dashboards/panes/WidgetSlider.h"

namespace {

// Provides a one-line search field with an icon at its right end, and a picture that opens a web
// address when pressed. The field leaves editing to a UITextMap and reports that map's focus to
// the focus manager under its own Name. The button copies its kind, picture, action and address
// from the settings grid when synchronised; drawing then calls LoadImage to find and measure the
// picture, and a press on it goes to Press, which opens http and https addresses only.
bool IsHttpLink(const std::string& link) { return link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0; }

// A file stb reads a picture header from; its size in pixels.
bool PictureSize(const std::string& path, int& width, int& height)
{
    int components = 0;
    std::error_code error;
    // With an error_code the file test answers false on a bad path instead of throwing. Width and
    // height are not touched when the path names no regular file.
    return !path.empty() && std::filesystem::is_regular_file(path, error) &&
           stbi_info(path.c_str(), &width, &height, &components) == 1;
}

} // namespace

WidgetInput::WidgetInput(WidgetCard& card)
    : WidgetObj(card),
      Name("WidgetInput_" + std::to_string(WidgetRows::NextId(WidgetSlider::GlobalInputID))),
      Format(std::make_unique<UILib::UITextFormat>())
{
    Format->textColor = 0xFFFFFFFF;
    Format->selectColor = 0xCCE1F1;
    Format->alignX = 0.0f;
    Format->alignY = 0.5f;
    // The rectangle starts empty; DrawObj works out the real one and passes it at each draw.
    Text = std::make_unique<UILib::UITextMap>(UILib::UITextMap::ModeSingleLine, "", *Format, ImRect());
    SyncFromWDATA(true);
}

WidgetInput::~WidgetInput()
{
    // The focus is registered under Name, so it is given up here before the widget that owns the
    // name is gone.
    if (Blocks::FocusManager* focus = Blocks::FM())
        focus->ClearFocus(17, Name);
}

void WidgetInput::SyncFromWDATA(bool)
{
    // Only the binding is taken from the settings; text already typed stays.
    NoColumn = Data->Column.empty();
    Card.Ready = true;
}

void WidgetInput::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    if (InputWidth <= 0.0f)
        return;
    int font = 0;
    float fontScale = 1.0f;
    Blocks::GetFontIndAndScale(0, 17.0f * s, false, false, font, fontScale);
    Format->fonts = {UILib::UIFontData{font, fontScale, 0x000000}};
    const bool clickOK = ClickOK(10);
    Text->mouseLocked = !clickOK;
    const ImRect box(InputX, Top, InputX + InputWidth, Top + RowHeight);
    const SearchBoxParts parts = SearchBoxIn(s);
    // The icon box is cut from the right end and the text gets the rest. In a box 200 wide with,
    // say, a textInset of 5 and an iconBox of 30, the text runs from 5 to 170 and the icon from
    // 170 to 200.
    TextRect = ImRect(box.Min.x + parts.textInset, box.Min.y, box.Max.x - parts.iconBox, box.Max.y);
    IconRect = ImRect(box.Max.x - parts.iconBox, box.Min.y, box.Max.x, box.Max.y);
    FrameRect = box;
    if (Text->focused)
        UILib::UIDrawBBOutline(ImRect(box.Min.x - 1, box.Min.y - 1, box.Max.x + 1, box.Max.y + 1), 0x2BA9E0, 1.0f);
    else
        UILib::UIDrawBBOutline(box, 0xCDCDCD, 1.0f);
    // The font depends on the scale, so the format is handed over again before drawing.
    Text->UpdateFormat(*Format);
    ImRect textRect = TextRect;
    Text->Draw(textRect, FrameRect);
    if (UILib::VecInBB(MousePos, IconRect) && clickOK) {
        UILib::UIDrawAlphaBB(IconRect, 0x000000, 0.07f);
        if (UILib::DragStart())
            Text->SetFocus(false);
    }
    // Checked after Draw, and passes the text's own focused flag on with the same number and Name
    // that the destructor uses to release it.
    if (Text->changed == 3) {
        if (Blocks::FocusManager* focus = Blocks::FM()) {
            if (Text->focused)
                focus->SetFocus(17, Name);
            else
                focus->ClearFocus(17, Name);
        }
    }
    // The icon is a 42 by 42 cell of the atlas, so an iconSize of 21 draws it at half size. A
    // negative texture index skips it.
    if (AppCore::ADIO && AppCore::ADIO->IconTexture >= 0)
        UILib::UISprite(AppCore::ADIO->IconTexture, {IconRect.Min.x + parts.iconLeft, IconRect.Min.y + parts.iconTop},
                        {420.938f, 484.951f, 42.0f, 42.0f},
                        {AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]}, parts.iconSize / 42.0f);
}

WidgetButton::WidgetButton(WidgetCard& card) : WidgetObj(card) { SyncFromWDATA(true); }

void WidgetButton::SyncFromWDATA(bool)
{
    NoColumn = Data->Column.empty();
    // Both rows are indexed below and must exist first.
    WidgetRows::AtLeastRows(*Data, 2);
    std::vector<std::string>& first = Data->Grid[0];
    // Row 0 holds the kind, the picture and the picture's file name. A shorter row is filled out,
    // which also makes first[1] readable; the file name stays empty when no asset is found.
    if (first.size() < 3) {
        first.resize(3);
        std::string found;
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            found = sheets->FindAsset(Data->SheetName, first[1]);
        first[2] = found.empty() ? std::string() : std::filesystem::path(found).filename().string();
    }
    if (Data->Grid[1].size() < 2)
        Data->Grid[1].resize(2);
    Kind = first[0];
    // The path returns to the settings' text, and clearing Loaded makes the next draw find and
    // measure the picture again.
    if (Kind == "Image") {
        ImagePath = first[1];
        Loaded = false;
    }
    Action = Data->Grid[1][0];
    Url = Data->Grid[1][1];
    Card.Ready = true;
}

void WidgetButton::GetAssets(std::vector<std::string>& files)
{
    if (Kind != "Image" || Data->Grid.size() < 2 || Data->Grid[0].size() < 2 || Data->Grid[0][1].empty())
        return;
    // The name as the settings hold it, not ImagePath, which LoadImage may have replaced with the
    // path it found.
    files.push_back(Data->Grid[0][1]);
}

bool WidgetButton::LoadImage()
{
    // Success holds until the next synchronisation; a failure is not remembered, so the next draw
    // tries again.
    if (Loaded)
        return true;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    int width = 0, height = 0;
    const std::string found = sheets ? sheets->FindAsset(Data->SheetName, ImagePath) : std::string();
    if (!found.empty())
        ImagePath = found;
    else if (PictureSize(ImagePath, width, height) && sheets) {
        // Only a file that reads as a picture joins the dashboard's assets.
        const std::string imported = sheets->ImportAsset(Data->SheetName, ImagePath);
        if (!imported.empty())
            ImagePath = imported;
    }
    // Measured here whichever way the path was settled, so that the size belongs to the file that
    // gets drawn.
    if (!PictureSize(ImagePath, width, height))
        return false;
    ImageWidth = static_cast<float>(width);
    ImageHeight = static_cast<float>(height);
    Loaded = true;
    return true;
}

bool WidgetButton::Press()
{
    if (Action != "Link" || Url.empty())
        return false;
    // Any other kind of address, such as a file path, is logged and never reaches the call that
    // opens links.
    if (!IsHttpLink(Url)) {
        LogManager::Global << "Dashboard " + Data->SheetName + ": an image button's link \"" + Url +
                                  "\" is not an http or https address and was not opened";
        return false;
    }
    return FLib::FLOpenWebLink(Url);
}

void WidgetButton::DrawObj(const ImRect& rect, float)
{
    // Padding is the share taken off each dimension in total, half on either side: 0.23 of a width
    // of 200 leaves 154, with 23 free left and right.
    const glm::vec2 size((rect.Max.x - rect.Min.x) * (1.0f - Data->Padding),
                         (rect.Max.y - rect.Min.y) * (1.0f - Data->Padding));
    const glm::vec2 centre((rect.Min.x + rect.Max.x) * 0.5f, (rect.Min.y + rect.Max.y) * 0.5f);
    const ImRect box(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.x + size.x * 0.5f,
                     centre.y + size.y * 0.5f);
    NoClick = !ClickOK(10);
    if (Kind != "Image")
        return;
    Blocks::FocusManager* focus = Blocks::FM();
    // With no picture to point at, a mouse focus taken in an earlier draw is released before
    // leaving.
    if (!LoadImage()) {
        if (focus)
            focus->ClearMFocus(48, "WidgetButton");
        return;
    }
    // Hover and press test the fitted picture rather than the padded box, so the blank strips
    // beside it do not react.
    const ImRect picture = UILib::UIGetUniformFitBB(box, ImageWidth, ImageHeight);
    if (!NoClick && UILib::VecInBB(MousePos, picture)) {
        if (focus)
            focus->SetMFocus(48, "WidgetButton");
        if (UILib::DragStart())
            Press();
    }
    else if (focus)
        focus->ClearMFocus(48, "WidgetButton");
    UILib::UIAddImage(picture, ImagePath, ImRect(0, 0, 1, 1));
}
