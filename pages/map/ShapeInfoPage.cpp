/*
 * Gathers facts about one shape layer of a map chart as text, shows them on a property page and
 * keeps that page in step with its sheet. OpenShapeInfoPPG places the page and gives it its
 * callbacks. Init then reads the chart into a ShapeInfoPPGData on the page's data stack and lays
 * out one form row per fact, and Draw paints the form and answers the Copy button through a flag
 * in that object. Update closes, renames or rebuilds the page when a message concerns its sheet,
 * and a rebuild is Exit followed by Init, so the two must stay exact opposites.
 */
#include "pages/map/ShapeInfoPage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "charts/geo/CLO_Geo2D.h"
#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/map/Geo2DPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/chrome/ChartSheet.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

const char* const kShapeInfoName = "Shape Layer Info";
constexpr float kShapeInfoSide = 350.0f;

// Takes its text by value because STR_NumCommaSep edits the string it is given; the caller's own
// string stays as it was.
std::string ShapeInfoGrouped(std::string text)
{
    SLib::STR_NumCommaSep(text);
    return text;
}

std::string ShapeInfoCount(uint64_t n) { return ShapeInfoGrouped(std::to_string(n)); }

std::string ShapeInfoCorner(float x, float y)
{
    return "( " + ShapeInfoGrouped(SLib::STR_FromNum(x, 6)) + ", " + ShapeInfoGrouped(SLib::STR_FromNum(y, 6)) +
           " )";
}

} // namespace

// The unit is chosen by decimal limits but the value is divided by powers of 1024, so a size just
// past a limit shows below one: 999999 / 1024 is about 976.56 KB, while 1000000 / 1048576 is about
// 0.95 MB.
std::string ShapeInfoSizeText(uint64_t bytes)
{
    const double s = double(bytes);
    float value = float(s / 1024.0);
    const char* unit = " KB";
    // The larger limit is tested first, since a size above it is above the smaller one too.
    if (bytes > 999999999ull) {
        value = float(s / 1073741824.0);
        unit = " GB";
    } else if (bytes > 999999ull) {
        value = float(s / 1048576.0);
        unit = " MB";
    }
    return ShapeInfoGrouped(SLib::STR_FromNum(value, 0, 2, 6)) + unit;
}

void ShapeInfoPPGData::GetInfo(const std::string& sheetName, int layer)
{
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheetName, false);
    // The result is null when the sheet has no pane, the pane has no layout or the layout is
    // another kind of chart. Nothing is filled in then.
    CLO_Geo2D* map = pane && pane->Layout ? dynamic_cast<CLO_Geo2D*>(pane->Layout->GetSelf()) : nullptr;
    if (map)
        GetInfoFrom(*map, sheetName, layer);
}

void ShapeInfoPPGData::GetInfoFrom(CLO_Geo2D& map, const std::string& sheetName, int layer)
{
    // An early return here or below leaves the fields untouched, so a new object keeps an empty
    // Rows and the page shows just its header and button. Negative layers are turned away before
    // the index is cast to size_t.
    if (!map.Initialized || map.GeoData.empty() || layer < 0)
        return;
    const Geo2DData& record = map.GeoData.front();
    if (size_t(layer) >= record.ShapeLayerData.size() || size_t(layer) >= map.Models.size())
        return;
    const Geo2DShapeLayerData& shape = record.ShapeLayerData[size_t(layer)];
    const AppCore::Geo2DModel& model = map.Models[size_t(layer)];

    Title = sheetName + ", Shape Layer " + std::to_string(layer + 1);
    std::string path = shape.FilePath;
    // Backslashes must go before the path is parsed, because outside Windows they are not
    // separators and the stem would keep the folders. For example, maps\roads.shp becomes
    // maps/roads.shp with the source name "roads".
    std::replace(path.begin(), path.end(), '\\', '/');
    SourceName = std::filesystem::path(path).stem().string();
    SourceFile = path;
    // Both ends of the range are checked before the lookup: mode 1 gives "Mercator", while mode 7
    // gives "7".
    const int mode = record.ProjectionMode;
    // A mode the page has no name for shows its number.
    Projection = mode >= 0 && size_t(mode) < ProjNames.size() ? ProjNames[size_t(mode)] : std::to_string(mode);
    // The totals run over all geometries of the layer. Three indices make one triangle, so 3000
    // indices count as 1000 triangles.
    uint64_t points = 0, indices = 0;
    for (const AppCore::Geo2DShapeGeometry& geometry : model.Shapes) {
        points += geometry.Verts.size();
        indices += geometry.Inds.size();
    }
    Geometries = ShapeInfoCount(model.Shapes.size());
    Points = ShapeInfoCount(points);
    Triangles = ShapeInfoCount(indices / 3);
    // Bounds holds the lower corner in its first two entries and the upper corner in its last two.
    Min = ShapeInfoCorner(model.Bounds[0], model.Bounds[1]);
    Max = ShapeInfoCorner(model.Bounds[2], model.Bounds[3]);
    Features.clear();
    // Entry 0 is left out of this list, though it can still appear as the current feature below.
    // With entries a, b and c the text is "b, c".
    for (size_t k = 1; k < shape.FeatureIDs.size(); ++k)
        Features += (k > 1 ? ", " : "") + shape.FeatureIDs[k];
    const int chosen = shape.FeatureListSelectedIndex;
    CurrentFeature = chosen >= 0 && size_t(chosen) < shape.FeatureIDs.size() ? shape.FeatureIDs[size_t(chosen)]
                                                                              : "None";
    const std::vector<std::string>& values = shape.AttrLookup;
    FeatureValueCount = ShapeInfoCount(values.size());
    FeatureValues.clear();
    // At most 21 values are written out, so that a long lookup does not flood the row; the count
    // above still covers them all. From 22 values on, "..." follows the last one shown.
    for (size_t k = 0; k < values.size() && k < 21; ++k)
        FeatureValues += (k > 0 ? ", " : "") + values[k];
    if (values.size() > 21)
        FeatureValues += "...";
    // The error_code form keeps a missing cache file from throwing. Its return value means nothing
    // on an error, so the size is then taken as 0.
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(map.GeoSavePath(sheetName, layer), error);
    CachedSize = ShapeInfoSizeText(error ? 0 : bytes);

    // Rows takes copies of the strings, so it has to be built after every field is set. Its order
    // is the order on the page and in the copied text.
    Rows = {{"Source Name", SourceName},
            {"Source File", SourceFile},
            {"Projection", Projection},
            {"# Geometry", Geometries},
            {"# Points", Points},
            {"# Triangles", Triangles},
            {"Min", Min},
            {"Max", Max},
            {"Available Features", Features},
            {"Current Feature", CurrentFeature},
            {"# Feature Values", FeatureValueCount},
            {"Feature Values", FeatureValues},
            {"Cached Size", CachedSize}};
}

std::string ShapeInfoPPGData::InfoText() const
{
    std::string text = Title + "\n";
    for (const auto& [label, value] : Rows) {
        // Labels are filled up to 20 characters and never cut: "Available Features" has 18 and
        // gets two spaces.
        std::string padded = label;
        if (padded.size() < 20)
            padded.resize(20, ' ');
        text += padded + value + "\n";
    }
    return text;
}

void ShapeInfoPPGData::CopyInfo() const { UILib::UISetClipboard(InfoText()); }

void OpenShapeInfoPPG(const std::string& sheetName, int layer, glm::vec2 at)
{
    PPGManager* manager = PPGM();
    if (sheetName.empty() || !manager)
        return;
    // A page already open for the same sheet and layer is raised instead of opened twice; pages
    // for other layers of the sheet stay beside it.
    for (int i : GetPpgIndexes(kShapeInfoName)) {
        const PropertyPage& open = manager->Pages()[size_t(i)];
        if (open.subject == sheetName && open.subjectIndex == layer) {
            manager->MovePPGToTop(i);
            return;
        }
    }
    const glm::vec2 window = PageWindowSize();
    // The page goes left of the given point with a gap of 15, then is kept inside the window. A
    // point at x 800 gives 435; one at 300 gives -65, which becomes 15. The left limit is tested
    // first, so it wins in a window too narrow for both.
    float x = at.x - kShapeInfoSide - 15.0f;
    if (x < 15.0f)
        x = 15.0f;
    else if (x + kShapeInfoSide + 15.0f > window.x)
        x = window.x - kShapeInfoSide - 15.0f;
    // The same is done for the height, with 70 kept free at the top and 35 at the bottom: a point
    // at y 50 gives 30, which becomes 70.
    float y = at.y - 20.0f;
    if (y < 70.0f)
        y = 70.0f;
    else if (y + kShapeInfoSide + 35.0f > window.y)
        y = window.y - kShapeInfoSide - 35.0f;
    PropertyPage& page = manager->AddPPG(kShapeInfoName, true, {x, y}, {kShapeInfoSide, kShapeInfoSide});
    page.InitFunction = &InitShapeInfoPPG;
    page.ExitFunction = &ExitShapeInfoPPG;
    page.DrawFunction = &DrawShapeInfoPPG;
    page.UpdateFunction = &UpdateShapeInfoPPG;
    // Init reads the sheet and layer from these two fields, so they must be set before the page is
    // first initialised.
    page.subject = sheetName;
    page.subjectIndex = layer;
    page.title = std::string(kShapeInfoName) + ": " + sheetName;
}

void InitShapeInfoPPG(PropertyPage& page)
{
    // The page holds this object through its data stack until ExitShapeInfoPPG deletes it.
    auto* d = new ShapeInfoPPGData();
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "15";
    // The facts must be read before the loop below, which makes one form row for each entry of
    // Rows.
    d->GetInfo(page.subject, page.subjectIndex);

    UILib::UIForm* top = UILib::InsertForm(*form, int(form->items.size()), 1);
    top->heightText = "25";
    UILib::UIFormHeader* header = UILib::AddHeader(*top, "Layer " + std::to_string(page.subjectIndex + 1));
    header->format.fontIndex = GetGeneralFont("headerS");
    // The spacer takes the free width, which keeps the title and the Copy button apart.
    UILib::AddSpacer(*top, "0")->fillWeight = 1.0f;
    UILib::UIFormTextButton* copy = UILib::AddTextButton(*top, d->CopyClicked, "Copy");
    copy->format.fontIndex = BaseFont();
    copy->widthText = "55";
    UILib::AddSpacer(*form, "9");
    for (auto& [label, value] : d->Rows) {
        UILib::UIFormLabeledTextMapInput* row =
            UILib::AddLabeledTextMapInput(*form, value, UILib::UITextMap::ModeReadOnly, label);
        row->label.widthText = "120";
        row->label.format.fontIndex = BaseFontB();
        UILib::AddSpacer(*form, "9");
    }

    // The page grows to its form, up to the window's room below the bars.
    form->UpdateDim(page.size.x, page.size.y - 20.0f);
    // The form gets 20 less than the page's height, so 20 is added back: a form that needs 400
    // asks for a page of 420. The page only grows here and never shrinks.
    const float wanted = form->GetAutoDim().y + 20.0f;
    if (wanted > page.size.y) {
        page.size.y = wanted;
        // The bottom limit is 30 above the window's edge. In a window 900 high it is 870, so a
        // page 500 high at y 450 moves up to 370, but no page is moved above 61.
        const float bottom = PageWindowSize().y - 91.0f + 61.0f;
        if (page.pos.y + page.size.y > bottom)
            page.pos.y = std::max(61.0f, bottom - page.size.y);
    }
}

void DrawShapeInfoPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<ShapeInfoPPGData>(page);
    if (!d || !page.form)
        return;
    DrawMapPageForm(page, "ShapeInfoPPG");
    if (d->CopyClicked) {
        // The flag is cleared before copying, so one click copies once and not on each later
        // frame.
        d->CopyClicked = false;
        d->CopyInfo();
    }
}

// Returns 0 for a message the page does not know, 2 after a rebuild and 1 for the other messages
// it knows, whether or not they concern its sheet.
int UpdateShapeInfoPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    auto closePage = [&page] {
        // Sub pages are closed first, while this page still exists. After RemovePPG the page may
        // be gone, so the callers return without using it again.
        CloseSubPages(page);
        if (PPGManager* manager = PPGM())
            manager->RemovePPG(page.index);
    };
    const bool mine = !args.empty() && args[0] == page.subject;
    if (message == "DispatchSheetSelection") {
        // Selecting another sheet closes the page, and so does a selection message without
        // arguments.
        if (!mine)
            closePage();
        return 1;
    }
    if (message == "UpdateChart") {
        // This message carries the sheet name in its second argument, not its first, so the test
        // above does not serve here.
        if (args.size() < 2 || args[1] != page.subject)
            return 1;
        // Exit must come first: Init pushes new data and makes a new form, and the old data would
        // otherwise stay on the stack.
        ExitShapeInfoPPG(page);
        InitShapeInfoPPG(page);
        return 2;
    }
    if (message == "DeleteSheet") {
        if (mine)
            closePage();
        return 1;
    }
    if (message == "RenameSheet") {
        // Later messages and rebuilds find the sheet through subject, so it has to follow the new
        // name.
        if (mine && args.size() > 1)
            page.subject = args[1];
        return 1;
    }
    return 0;
}

void ExitShapeInfoPPG(PropertyPage& page) { DeleteFormAndData<ShapeInfoPPGData>(page); }

} // namespace Blocks
