/*
 * Runs the property page that edits a map chart's projection, shape layers and coordinate layers.
 * Opening it reads the chart file into a Geo2DPPGData and builds a form over that object's strings
 * and click flags, so the two are built and deleted together. Each frame draws the form and then
 * stops at the first event it finds. Edits made on the form go through Deliver, which hands them
 * to the map in a pane or, without one, writes the chart file. Messages from the application
 * arrive in UpdateGeo2DPPG and can reload, re-target, rename or close the page.
 */
#include "pages/map/Geo2DPage.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fast_float/fast_float.h>

#include "app/user_AppDataIO.h"
#include "charts/geo/CLO_Geo2D.h"
#include "charts/records/SheetChart.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/SelectColorPage.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

const char* const kGeoPageName = "Edit Geo 2D";
const char* const kGeoSender = "UpdateGeo2DPPG";
const char* const kGeoFocusName = "Geo2DPPG";
const char* const kProjLabels[] = {"Longitude Min", "Longitude Max", "Latitude Min", "Latitude Max",
                                   "Exponent (5 to 12)"};
// In the order of the labels above; the Reset button copies them into the five texts.
const double kProjDefaultNumbers[] = {-180.0, 180.0, -85.0, 85.0, 6.0};
// Input 0 of a shape layer is its file, so input k has its key at k - 1. The coordinate keys below
// match their inputs index for index.
const char* const kShapeAuxKeys[] = {"Locations", "ColorValues", "TimeValues"};
const char* const kCoordKeys[] = {"Name", "Longitude", "Latitude", "Radius", "Color"};

std::string ProjText(double value) { return SLib::STR_FromNum(value, 0, 6, 15); }

// A whole text read as a double with '.' as decimal point ("inf" and "nan" too).
bool ReadWholeDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    // The decimal point is fixed as '.', whatever the locale. "12abc" stops before the end and is
    // refused, yet value may already hold 12, so callers use it only after true is returned.
    const fast_float::parse_options options{fast_float::chars_format::general, '.'};
    const auto result = fast_float::from_chars_advanced(text.data(), text.data() + text.size(), value, options);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadWholeInt(const std::string& text, int& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

bool IsMapSheet(const ChartSConfig* config)
{
    return config && config->Category == "Canvas" && config->Type == "Geo2D";
}

ChartSConfig* ChartConfig(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    return sheets && !sheet.empty() ? sheets->GetHSheetP(sheet) : nullptr;
}

// The map layout of the chart's pane; the pane (and its layout) is made
// first when makePane.
CLO_Geo2D* MapLayoutOf(const std::string& sheet, bool makePane)
{
    // The type is checked before the pane is asked for, so a sheet that is no map does not get a
    // pane made for it.
    if (!IsMapSheet(ChartConfig(sheet)))
        return nullptr;
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheet, makePane);
    if (!pane || !pane->Layout)
        return nullptr;
    return dynamic_cast<CLO_Geo2D*>(pane->Layout->GetSelf());
}

std::string FileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string ParentFolder(const std::string& path) { return FSFormattedPath(std::filesystem::path(path).parent_path()); }

// A labelled input of a layer row: 23 high, a 90-wide label, the code font.
UILib::UIFormTextInput* AddLayerInput(UILib::UIForm& row, std::string& text, const std::string& label, bool plain)
{
    UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(row, text, label);
    item->heightText = "23";
    item->label.widthText = "90";
    item->label.marginRightText = "5";
    item->fillWeight = 1.0f;
    UILib::UIFormTextInput& input = item->inner;
    input.fillWeight = 1.0f;
    input.format.fontIndex = GetCodeFont("");
    if (plain) {
        input.inputMode = UILib::UIFormTextInput::InputPlain;
    } else {
        input.inputMode = UILib::UIFormTextInput::InputExternal;
        input.EnterFocus = &EnterChartInputFocus_1DAny;
        input.ExitFocus = &ExitChartInputFocus;
    }
    return &input;
}

// One row of a layer section: horizontal, stretched, padded 1 right, top and bottom.
UILib::UIForm& AddLayerRow(UILib::UIForm& form)
{
    UILib::UIForm* row = UILib::InsertForm(form, int(form.items.size()), 1);
    row->paddingRightText = row->paddingTopText = row->paddingBottomText = "1";
    row->fillWeight = 1.0f;
    return *row;
}

// The eye toggle of a layer (its selected state means hidden).
UILib::UIFormSelImageButton* AddEyeToggle(UILib::UIForm& row, bool& clicked, bool visible)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int icons = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    UILib::UIFormSelImageButton* eye =
        UILib::AddSelImageButton(row, clicked, icons, atlas, {463.978f, 543.705f, 66.0f, 47.0f});
    eye->widthText = "33";
    eye->heightText = "23";
    eye->marginLeftText = "10";
    eye->format.fillColour = 0xFFFFFF;
    eye->format.fillAlpha = 1.0f;
    eye->format.outlineColour = 0xAAAAAA;
    eye->format.outlineWidth = 1.0f;
    eye->hoverFormat.outlineWidth = eye->pressedFormat.outlineWidth = 1.5f;
    eye->selectedFormat.fillColour = 0xFFFFFF;
    // Set before the appearance call, which derives the image order and the opacity from selected.
    eye->selected = !visible;
    SetVisibleButtonImageAppearance(*eye);
    return eye;
}

// The text input of the five custom-projection rows.
void StyleProjInput(UILib::UIFormItem* item)
{
    auto* row = static_cast<UILib::UIFormLabeledTextInput*>(item);
    row->heightText = "23";
    row->label.heightText = "23";
    row->label.widthText = "110";
    row->inner.heightText = "23";
    row->inner.format.fontIndex = GetCodeFont("");
    row->marginLeftText = row->marginRightText = "0";
}

void StyleProjButton(UILib::UIFormTextButton& b, bool filled)
{
    b.heightText = "22";
    b.cornerRadius = 3.0f;
    b.format.fontIndex = BaseFont();
    b.format.textColour = 0x000000;
    b.format.fillColour = filled ? 0xDADCDD : 0xFFFFFF;
    b.format.fillAlpha = 1.0f;
    b.format.outlineWidth = filled ? 0.0f : 1.0f;
    b.format.outlineColour = 0xDADCDD;
    b.hoverFormat.fillColour = 0xC4C9CC;
    b.pressedFormat.fillColour = 0xB4B9BC;
}

void CloseGeoSubPages(PropertyPage& page) { CloseSubPages(page); }

void CloseGeoPage(PropertyPage& page)
{
    // The colour page opened from a layer writes through pointers into this page's data, so child
    // pages go first. The page may be gone after RemovePPG, so callers return at once.
    CloseGeoSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

void ReadGeoChart(Geo2DPPGData& d)
{
    if (!d.ChartPath.empty())
        SheetChart().ReadChartFile<Geo2DData, Geo2DFormat>(d.ChartPath, d.Base, d.Data, d.Format);
    if (d.Data.empty())
        d.Data.emplace_back();
}

// The five projection numbers from their texts as the map layout reads them
// (a text that is no number keeps the stored value).
void StoreProjNumbers(Geo2DData& map, const std::vector<std::string>& texts)
{
    if (map.ProjectionData.size() < texts.size())
        map.ProjectionData.resize(texts.size(), 0.0);
    for (size_t k = 0; k < texts.size(); ++k) {
        double value = 0.0;
        if (ReadWholeDouble(texts[k], value))
            map.ProjectionData[k] = value;
    }
}

// Which entry of a layer's Editing flags changed focus: -1 none; else its
// index, with ended telling whether the edit ended.
template <class Layer>
int EditingChange(Layer& layer, bool& ended)
{
    // At most one change is reported per call, and the others keep their old flag to be found in a
    // later frame. Moving from input 1 to input 2 gives "1 ended" first and "2 began" on the next
    // call.
    for (size_t k = 0; k < layer.InputItems.size() && k < layer.Editing.size(); ++k) {
        const bool focus = layer.InputItems[k] && layer.InputItems[k]->GetFocus();
        if (focus == layer.Editing[k])
            continue;
        layer.Editing[k] = focus;
        ended = !focus;
        return int(k);
    }
    return -1;
}

// A layer list under its own sub-form: one section per stored record, in
// stored order with the first focused (one empty section without records).
template <class Layer, class Record, class Fill>
void FillLayerList(SectionListUI<Layer>& list, UILib::UIForm& form, const char* title,
                   const std::vector<Record>& records, Fill fill)
{
    UILib::UIForm* holder = UILib::InsertForm(form, int(form.items.size()), 0);
    list.InitSectionList(holder, title, true, "");
    // One section exists before the loop, so a chart without records shows one empty section and
    // the last record needs no new one.
    list.AddSection();
    // Records are taken from last to first because the lists add new sections above the focused
    // one: three records go in as 2, 1, 0, and record 0 ends on top with the focus.
    for (size_t n = records.size(), i = n; i-- > 0;) {
        if (i + 1 < n)
            list.AddSection();
        Layer& layer = *list.Sections[size_t(list.Focused)];
        fill(layer, records[i]);
        // The section's eye was built before its record was known, so the button has to be brought
        // into line afterwards.
        layer.Visible = records[i].Visible;
        if (layer.VisibleButton) {
            layer.VisibleButton->selected = !layer.Visible;
            SetVisibleButtonImageAppearance(*layer.VisibleButton);
        }
    }
}

} // namespace

// ---- The inverse projection and the change message ----

void MercatorMap::SetCustom(const std::vector<double>& p)
{
    // Finds the scale and offset that centre the chosen longitude and latitude window on 0 and
    // stretch its longer side to 2 * 10^exponent. The defaults -180..180, -85..85 and 6 give a
    // longer side of 100000, Scale = 2 * 10^6 / 100000 = 20 and OffsetX = 10^6, so x runs from
    // -10^6 to 10^6.
    Custom = true;
    if (p.size() > 3) {
        const double exponent = p.size() > 4 ? p[4] : 9.0;
        const double k = std::pow(10.0, exponent);
        auto planeX = [](double lon) { return (lon + 180.0) * 277.77777777777777; };
        auto planeY = [](double lat) {
            // Mercator runs to infinity at the poles; the clamp keeps the tangent and the
            // logarithm finite. Latitude 0 lands at 25000, as the logarithm is 0 there.
            lat = std::clamp(lat, -85.3522, 85.3522);
            return 100000.0 * std::log(std::tan(lat * 0.008726646259971648 + 0.7853981633974483)) *
                       0.15915494309189535 +
                   25000.0;
        };
        const double xA = planeX(std::min(p[0], p[1])), xB = planeX(std::max(p[0], p[1]));
        const double yA = planeY(std::min(p[2], p[3])), yB = planeY(std::max(p[2], p[3]));
        const double d = std::max(xB - xA, yB - yA);
        // Bounds that are equal on both axes give d = 0, and a huge exponent makes 10^exponent
        // infinite; such input falls through to the fixed scale below.
        if (d > 0.0 && std::isfinite(d) && std::isfinite(k)) {
            Scale = 2.0 * k / d;
            InvScale = 1.0 / Scale;
            OffsetX = Scale * (xA + xB) / 2.0;
            OffsetY = Scale * (yA + yB) / 2.0;
            return;
        }
    }
    // "Mercator HD": x * 20000 - 10^9.
    Scale = 20000.0;
    OffsetX = OffsetY = 1000000000.0;
    InvScale = 0.00005;
}

void MercatorMap::InvertMercator(double x, double y, double& lon, double& lat) const
{
    if (Custom) {
        x = (x + OffsetX) * InvScale;
        y = (y + OffsetY) * InvScale;
    }
    // The inverse of the Mercator logarithm: y = EquatorY gives exp(0) = 1 and an arctangent of 45
    // degrees, which doubled and less 90 makes latitude 0.
    lat = (2.0 * std::atan(std::exp(6.283185307179586 * (y - EquatorY) * InvWidth)) - 1.5707963267948966) *
          57.29577951308232;
    lon = x * InvLonScale - 180.0;
    lat = double(float(lat));
    lon = double(float(lon));
}

// Puts the three leading entries before the body, for example {"UpdateGeo2DPPG", sheet, "Mini",
// "Shape", "Visible", "0", "1"} for showing layer 0.
std::vector<std::string> Geo2DMiniMessage(const std::string& sender, const std::string& sheet,
                                          const std::vector<std::string>& body)
{
    std::vector<std::string> message = {sender, sheet, "Mini"};
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

// Derives the look from selected, which means hidden here; the result is therefore the layer's
// visibility, and VisibilityEvent uses it as such.
bool SetVisibleButtonImageAppearance(UILib::UIFormSelImageButton& button)
{
    // Hidden: the image under the look, so the white veil dims the eye.
    button.imageOnTop = button.selected ? 0 : 1;
    button.selectedFormat.fillAlpha = button.selected ? 0.7f : 1.0f;
    button.format.fillAlpha = 1.0f;
    return !button.selected;
}

// ---- Layer records ----

void Geo2DPPGData::ShapeLayer::SyncFilePathInput()
{
    if (InputItems.empty() || !InputItems[0])
        return;
    std::error_code error;
    // The overload with an error code reports failure without throwing; a path that cannot be
    // examined counts as missing. An empty path does not, it shows as empty text.
    const bool missing = !FilePath.empty() && !std::filesystem::exists(FilePath, error);
    // The input shows just the file name while FilePath keeps the full path, so Inputs[0] must not
    // be taken as the path.
    Inputs[0] = missing ? "(MISSING) " + FileNamePart(FilePath) : FileNamePart(FilePath);
    InputItems[0]->format.textColour = missing ? 0xFF0000 : 0x000000;
}

bool Geo2DPPGData::ShapeLayer::FilePathEnterFocus()
{
    // Editing starts from the full path rather than the short name or the "(MISSING)" mark;
    // SyncFilePathInput puts the short form back when the edit ends.
    Inputs[0] = FilePath;
    if (!InputItems.empty() && InputItems[0])
        InputItems[0]->map.Set(FilePath);
    return true;
}

bool Geo2DPPGData::ShapeLayer::SyncColorChip()
{
    if (!ColorChip)
        return false;
    UILib::UIFormItem::BoxFormat& look = ColorChip->format;
    // Compared before the look is overwritten: the colour page writes straight into Color and
    // Alpha, and the difference from the chip's old look is how such a change gets noticed.
    const bool changed = look.fillColour != Color || std::isnan(look.fillAlpha) || look.fillAlpha != Alpha;
    look.fillColour = Color;
    look.fillAlpha = Alpha;
    look.outlineColour = 0xAAAAAA;
    look.outlineWidth = Color == 0xFFFFFF || Alpha < 0.01f ? 1.0f : 0.0f;
    return changed;
}

bool Geo2DPPGData::ShapeLayer::CheckEventsColorChip(PropertyPage& page, int layerIndex)
{
    if (ColorClicked) {
        ColorClicked = false;
        // The child page gets the addresses of this layer's colour and opacity, so the layer must
        // stay in place while that page is open. Nothing has changed yet, hence false.
        OpenSelectColorPPG(page, &Color, &Alpha, ": Shape Layer " + SLib::STR_FromNum(layerIndex), layerIndex);
        return false;
    }
    return SyncColorChip();
}

// ---- Page data ----

Geo2DPPGData::Geo2DPPGData(const std::string& sheetName) : Base("", "")
{
    Base.Type = "Geo2D";
    Data.emplace_back();
    if (IsMapSheet(ChartConfig(sheetName)))
        SheetName = sheetName;
    if (SheetManager* sheets = SMGR())
        LastFolder = sheets->ProjectFolder();
    // Has to be set before the lists are filled, since FillLayerList counts on new sections going
    // on top.
    ShapeLayers.AddAbove = true;
    CoordLayers.AddAbove = true;
    // These functions, and the two below, capture this: the object must not be copied or moved,
    // and InitGeo2DPPG keeps it on the heap.
    ShapeLayers.NewSectionFunc = [this](UILib::UIForm& form, ShapeLayer& layer) { AddShapeLayer(form, layer); };
    CoordLayers.NewSectionFunc = [this](UILib::UIForm& form, CoordLayer& layer) { AddCoordLayer(form, layer); };
    SendToMap = [this](const std::vector<std::string>& message, bool makePane) {
        // The layout is looked up anew on each call through SheetName, so a missing pane gives
        // false and a renamed sheet is still found.
        CLO_Geo2D* map = MapLayoutOf(SheetName, makePane);
        if (!map)
            return false;
        map->MiniUpdate(message);
        return true;
    };
    MapBounds = [this]() -> std::vector<double> {
        CLO_Geo2D* map = MapLayoutOf(SheetName, false);
        if (!map || map->Models.empty())
            return {};
        // An inside-out box: the first model with bounds replaces all four values. A model whose
        // left is beyond its right has no extent and is skipped; if none counts, the box stays
        // inside out and the result is empty.
        float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (const AppCore::Geo2DModel& model : map->Models)
            if (model.Bounds[0] <= model.Bounds[2])
                GeoWiden(box, model.Bounds);
        if (box[0] > box[2])
            return {};
        return {box[0], box[1], box[2], box[3]};
    };
}

Geo2DData& Geo2DPPGData::Map()
{
    if (Data.empty())
        Data.emplace_back();
    return Data.front();
}

void Geo2DPPGData::AddShapeLayer(UILib::UIForm& form, ShapeLayer& layer)
{
    form.fillWeight = 1.0f;
    UILib::UIForm& fileRow = AddLayerRow(form);
    // The push order fixes the index shared by InputItems, Inputs and Editing: 0 file, 1
    // locations, 2 colour values, 3 time values.
    layer.InputItems.push_back(AddLayerInput(fileRow, layer.Inputs[0], "File", true));
    // Entering the file input swaps in the full path. The lambda holds the layer by reference, so
    // the layer may not move while its form exists.
    layer.InputItems[0]->EnterFocus = [&layer] { return layer.FilePathEnterFocus(); };
    layer.BrowseButton = UILib::AddTextButton(fileRow, layer.BrowseClicked, "Select");
    UILib::UIFormTextButton& browse = *layer.BrowseButton;
    browse.widthText = "55";
    browse.heightText = "23";
    browse.marginLeftText = "10";
    browse.cornerRadius = 3.0f;
    browse.format.fillColour = 0xFFFFFF;
    browse.format.fillAlpha = 1.0f;
    browse.format.outlineWidth = 1.0f;
    browse.format.outlineColour = 0x7A7A7A;
    browse.format.textColour = 0x616161;
    browse.format.fontIndex = BaseFont();
    browse.hoverFormat.fillColour = 0xE9F4FA;
    browse.pressedFormat.fillColour = 0xB2D7EB;
    layer.SyncFilePathInput();
    UILib::AddSpacer(form, "5");

    const char* labels[] = {"Locations", "Color Values", "Time Values"};
    for (int k = 1; k <= 3; ++k) {
        UILib::UIForm& row = AddLayerRow(form);
        layer.InputItems.push_back(AddLayerInput(row, layer.Inputs[size_t(k)], labels[k - 1], false));
        // The colour chip stands beside the colour values; syncing it at once gives it the layer's
        // look, so the first frame does not report a change.
        if (k == 2) {
            layer.ColorChip = UILib::AddButton(row, layer.ColorClicked);
            layer.ColorChip->widthText = "33";
            layer.ColorChip->heightText = "23";
            layer.ColorChip->marginLeftText = "10";
            layer.ColorChip->hoverFormat.outlineWidth = layer.ColorChip->pressedFormat.outlineWidth = 1.5f;
            layer.SyncColorChip();
        }
        UILib::AddSpacer(form, "5");
    }

    UILib::UIForm& featureRow = AddLayerRow(form);
    UILib::UIFormLabeledComboBox* combo = UILib::AddLabeledComboBox(
        featureRow, "Geo2D_Combo" + std::to_string(ComboCounter++), layer.FeatureOptions, "Feature ID");
    combo->heightText = "23";
    combo->label.widthText = "90";
    combo->label.marginRightText = "5";
    combo->fillWeight = 1.0f;
    combo->inner.fillWeight = 1.0f;
    combo->inner.font = GetCodeFont("");
    combo->inner.box.selected = layer.FeatureID;
    layer.FeatureCombo = &combo->inner;
    layer.VisibleButton = AddEyeToggle(featureRow, layer.VisibleClicked, layer.Visible);
}

void Geo2DPPGData::AddCoordLayer(UILib::UIForm& form, CoordLayer& layer)
{
    form.fillWeight = 1.0f;
    const char* labels[] = {"Name", "Longitude", "Latitude", "Radius", "Color"};
    for (size_t k = 0; k < 5; ++k) {
        UILib::UIForm& row = AddLayerRow(form);
        layer.InputItems.push_back(AddLayerInput(row, layer.Inputs[k], labels[k], k == 0));
        if (k == 4)
            layer.VisibleButton = AddEyeToggle(row, layer.VisibleClicked, layer.Visible);
        else
            UILib::AddSpacer(form, "5");
    }
}

void Geo2DPPGData::DragInShapeFile(std::string path)
{
    std::vector<std::string> message = {kGeoSender, SheetName, "Mini", "Shape", "FileDrop"};
    const int focused = ShapeLayers.Focused;
    ShapeLayer* layer = focused >= 0 && focused < ShapeLayers.Count() ? ShapeLayers.Sections[size_t(focused)].get()
                                                                       : nullptr;
    // A focused layer without a file takes the dropped one, with "0" and its index in the message.
    // Otherwise a new section is added and "1" goes out with the index that had the focus before,
    // since AddSection moves Focused.
    if (layer && layer->FilePath.empty()) {
        message.push_back("0");
        message.push_back(SLib::STR_FromNum(focused));
    } else {
        message.push_back("1");
        message.push_back(SLib::STR_FromNum(focused));
        ShapeLayers.AddSection();
        if (ShapeLayers.Focused < 0 || ShapeLayers.Focused >= ShapeLayers.Count())
            return;
        layer = ShapeLayers.Sections[size_t(ShapeLayers.Focused)].get();
    }
    layer->FilePath = FSFormattedPath(path);
    layer->Inputs[0] = FileNamePart(path);
    layer->SyncFilePathInput();
    message.push_back(layer->FilePath);
    // Unlike an edit sent by Deliver, a dropped file has the pane made when none shows the map.
    if (SendToMap)
        SendToMap(message, true);
}

void Geo2DPPGData::CopyPPGInputToChartData()
{
    Geo2DData& map = Map();
    const size_t shapes = ShapeLayers.Sections.size();
    // A different count resets the whole list to default records before the copy; with an equal
    // count, record fields that are not assigned below keep their values.
    if (map.ShapeLayerData.size() != shapes)
        map.ShapeLayerData.assign(shapes, Geo2DShapeLayerData());
    for (size_t i = 0; i < shapes; ++i) {
        const ShapeLayer& layer = *ShapeLayers.Sections[i];
        Geo2DShapeLayerData& record = map.ShapeLayerData[i];
        record.FilePath = FSFormattedPath(layer.FilePath);
        record.Locations = layer.Inputs[1];
        record.ColorValues = layer.Inputs[2];
        record.TimeValues = layer.Inputs[3];
        record.FeatureIDs = layer.FeatureOptions;
        record.FeatureListSelectedIndex = layer.FeatureID;
        record.ShapeColor = layer.Color;
        record.ShapeAlpha = layer.Alpha;
        record.Visible = layer.Visible;
    }
    const size_t coords = CoordLayers.Sections.size();
    if (map.CoordLayerData.size() != coords)
        map.CoordLayerData.assign(coords, Geo2DCoordLayerData());
    for (size_t i = 0; i < coords; ++i) {
        const CoordLayer& layer = *CoordLayers.Sections[i];
        Geo2DCoordLayerData& record = map.CoordLayerData[i];
        record.Name = layer.Inputs[0];
        record.Lon = layer.Inputs[1];
        record.Lat = layer.Inputs[2];
        record.Radius = layer.Inputs[3];
        record.Color = layer.Inputs[4];
        record.Visible = layer.Visible;
    }
}

// Tries the live map first, without making a pane for it. If that fails, the page's state is
// copied into Data and saved, provided the chart has a path and the sheet is still a map. A body
// with projection numbers has eight entries, "General", "ProjMode", the mode and five texts, so
// entries 3 to 7 are the numbers.
void Geo2DPPGData::Deliver(const std::vector<std::string>& body)
{
    if (SendToMap && SendToMap(Geo2DMiniMessage(kGeoSender, SheetName, body), false))
        return;
    // No pane shows the map: the chart file takes the edit. The projection
    // numbers go with it, so "Apply" is not lost before a pane opens.
    if (body.size() >= 8 && body[0] == "General" && body[1] == "ProjMode")
        StoreProjNumbers(Map(), std::vector<std::string>(body.begin() + 3, body.begin() + 8));
    CopyPPGInputToChartData();
    if (!ChartPath.empty() && IsMapSheet(ChartConfig(SheetName)))
        SheetChart().WriteChartFile<Geo2DData, Geo2DFormat>(ChartPath, Base, Data, Format);
}

bool Geo2DPPGData::CopyCameraView()
{
    const Geo2DData& map = Map();
    std::vector<double> r;
    // The stored view rectangle has precedence; without one of at least four numbers, the extent
    // of the loaded models is used.
    if (!map.ViewRects.empty() && map.ViewRects.front().size() > 3)
        r = map.ViewRects.front();
    else if (MapBounds)
        r = MapBounds();
    if (r.size() <= 3 || ProjTexts.size() < 5)
        return false;
    MercatorMap projection;
    projection.SetCustom(map.ProjectionData);
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    projection.InvertMercator(r[0], r[1], lon0, lat0);
    projection.InvertMercator(r[2], r[3], lon1, lat1);
    ProjTexts[0] = ProjText(lon0);
    ProjTexts[1] = ProjText(lon1);
    ProjTexts[2] = ProjText(lat0);
    ProjTexts[3] = ProjText(lat1);
    return true;
}

// ---- The page ----

void DrawMapPageForm(PropertyPage& page, const std::string& focusName)
{
    page.form->UpdateDim(page.size.x, page.size.y - 20.0f);
    page.form->Draw(page.pos.x, page.pos.y + 20.0f, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, focusName);
        else
            focus->ClearFocus(7, focusName);
    }
}

bool Geo2DPageIsOpen() { return GetPpgIndex(kGeoPageName) >= 0; }

void OpenGeo2DPPG(std::string sheetName)
{
    PPGManager* manager = PPGM();
    SheetManager* sheets = SMGR();
    if (!manager)
        return;
    if (sheetName.empty()) {
        if (!sheets)
            return;
        ChartBase base("", "");
        base.Type = "Geo2D";
        ChartSConfig* made = SheetChart().MakeChartSheet<Geo2DData, Geo2DFormat>(
            "Canvas", base, std::vector<Geo2DData>(1), Geo2DFormat(),
            AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0, true);
        if (!made)
            return;
        sheetName = made->Name;
    }
    const int at = GetPpgIndex(kGeoPageName);
    PropertyPage* page = nullptr;
    if (at < 0) {
        page = &manager->AddPPG(kGeoPageName, true, {30.0f, 130.0f}, {450.0f, 525.0f});
        page->subject = sheetName;
        page->InitFunction = &InitGeo2DPPG;
        page->ExitFunction = &ExitGeo2DPPG;
        page->DrawFunction = &DrawGeo2DPPG;
        page->UpdateFunction = &UpdateGeo2DPPG;
        page->nameSuffix = ": " + sheetName;
    } else {
        page = &manager->Pages()[size_t(at)];
        if (page->subject == sheetName)
            return;
        // The subject must be set before InitGeo2DPPG, which finds the sheet, the chart path and
        // the data through it. Exit comes first, as Init would otherwise stack a second data
        // object on the old one.
        page->subject = sheetName;
        page->nameSuffix = ": " + sheetName;
        ExitGeo2DPPG(*page);
        InitGeo2DPPG(*page);
    }
    // Remembers the selected pane, so a later "DispatchSheetSelection" for the same sheet is
    // recognised and ignored.
    if (sheets)
        page->stringValues = sheets->GetSelectedPane();
}

void InitGeo2DPPG(PropertyPage& page)
{
    auto* d = new Geo2DPPGData(page.subject);
    // The page holds the data by a raw pointer from here on; ExitGeo2DPPG deletes it together with
    // the form.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "15";

    d->SheetName = page.subject;
    if (ChartSConfig* config = ChartConfig(page.subject)) {
        // SMGR() cannot be null here, because ChartConfig found a configuration through it. A
        // sheet that is not found leaves the default record and an empty path, so Deliver does not
        // write a file.
        d->ChartPath = SMGR()->GetFullPath(config->Path);
        ReadGeoChart(*d);
    }
    Geo2DData& map = d->Map();
    d->ProjMode = map.ProjectionMode;

    // 1: the projection.
    UILib::UIFormLabeledComboBox* proj = UILib::AddLabeledComboBox(*form, "Geo2D_ProjMode", d->ProjOptions,
                                                                   "Projection:");
    proj->heightText = "25";
    proj->label.marginRightText = "7";
    proj->label.align = {0.0f, 0.45f};
    proj->inner.fillWeight = 1.0f;
    proj->inner.box.selected = map.ProjectionMode;
    d->ProjCombo = &proj->inner;
    UILib::AddSpacer(*form, 10.0f);

    // 3: the custom projection's box.
    UILib::UIForm* box = UILib::InsertForm(*form, int(form->items.size()), 0);
    box->paddingLeftText = box->paddingRightText = box->paddingTopText = box->paddingBottomText = "10";
    SectionStyle{0xF8FAFB, 1.0f, 0xE9F0F4, 2.0f}.ApplyTo(*box);
    // ProjItems gathers what belongs to the custom projection, the box, the spacer and the
    // divider, so that they fold away together in other modes.
    d->ProjItems.push_back(box);
    // All five texts exist before an input is bound to one; resizing the vector later would leave
    // the inputs pointing at freed strings.
    d->ProjTexts.assign(5, std::string());
    for (double value : kProjDefaultNumbers)
        d->ProjDefaults.push_back(ProjText(value));
    // An input appears for each stored number, at most five; texts without an input stay empty.
    // ProjInputs is sized up front so its elements do not move while they are being set up.
    const size_t shown = std::min<size_t>(5, map.ProjectionData.size());
    d->ProjInputs.resize(shown);
    for (size_t k = 0; k < shown; ++k) {
        d->ProjTexts[k] = ProjText(map.ProjectionData[k]);
        LabeledTextInput& input = d->ProjInputs[k];
        StyleProjInput(input.MakeInput(*box, d->ProjTexts[k], kProjLabels[k], "0"));
        // The exponent must read as one whole double, the way StoreProjNumbers reads it later; the
        // bounds go through the string library's own number test.
        if (k == 4)
            input.textFunc = [](std::string&, std::string& edited) {
                double value = 0.0;
                return ReadWholeDouble(edited, value);
            };
        else
            input.textFunc = [](std::string&, std::string& edited) { return SLib::STR_IsNum(edited); };
        UILib::AddSpacer(*box, "5");
    }
    UILib::UIForm* buttons = UILib::InsertForm(*box, int(box->items.size()), 1);
    buttons->heightText = "22";
    UILib::UIFormTextButton* apply = UILib::AddTextButton(*buttons, d->ApplyClicked, "Apply");
    StyleProjButton(*apply, true);
    apply->widthText = "55";
    apply->marginRightText = "1";
    UILib::AddSpacer(*buttons, "9");
    UILib::UIFormTextButton* reset = UILib::AddTextButton(*buttons, d->ResetClicked, "Reset");
    StyleProjButton(*reset, false);
    reset->widthText = "55";
    UILib::AddSpacer(*buttons, "9");
    UILib::AddSpacer(*buttons, "0")->fillWeight = 1.0f;
    UILib::UIFormTextButton* copy = UILib::AddTextButton(*buttons, d->CopyViewClicked, "Copy Camera View");
    StyleProjButton(*copy, false);
    d->ProjItems.push_back(UILib::AddSpacer(*form, 10.0f));
    UILib::UIFormDivider* divider = UILib::AddDivider(*form, 1.0f);
    divider->colour = 0xCDCDCD;
    d->ProjItems.push_back(divider);
    for (UILib::UIFormItem* item : d->ProjItems)
        item->SetCollapse(map.ProjectionMode != 3);
    UILib::AddSpacer(*form, 10.0f);

    // 7 and 9: the two layer lists, sections in stored order, the first focused.
    FillLayerList(d->ShapeLayers, *form, "Shape Layers", map.ShapeLayerData,
                  [](Geo2DPPGData::ShapeLayer& layer, const Geo2DShapeLayerData& record) {
                      layer.FilePath = FSFormattedPath(record.FilePath);
                      layer.Inputs[1] = record.Locations;
                      layer.Inputs[2] = record.ColorValues;
                      layer.Inputs[3] = record.TimeValues;
                      layer.FeatureOptions = record.FeatureIDs;
                      layer.FeatureID = record.FeatureListSelectedIndex;
                      layer.Color = record.ShapeColor;
                      layer.Alpha = record.ShapeAlpha;
                      // The section was built while the layer was still empty, so the file text,
                      // the combo and the chip are brought up to date once the record is in.
                      layer.SyncFilePathInput();
                      if (layer.FeatureCombo)
                          layer.FeatureCombo->box.selected = layer.FeatureID;
                      layer.SyncColorChip();
                  });
    UILib::AddSpacer(*form, 30.0f);
    FillLayerList(d->CoordLayers, *form, "Coord Layers", map.CoordLayerData,
                  [](Geo2DPPGData::CoordLayer& layer, const Geo2DCoordLayerData& record) {
                      layer.Inputs = {record.Name, record.Lon, record.Lat, record.Radius, record.Color};
                  });
}

namespace {

// The eye toggle of a layer was clicked: true (the frame is decided), with
// the layer's new visibility sent when it changed.
template <class Layer>
bool VisibilityEvent(Geo2DPPGData& d, Layer& layer, const char* category, const std::string& index)
{
    if (!layer.VisibleClicked || !layer.VisibleButton)
        return false;
    layer.VisibleClicked = false;
    const bool visible = SetVisibleButtonImageAppearance(*layer.VisibleButton);
    if (visible != layer.Visible) {
        // Stored before Deliver, because its file branch copies the visibility from the layers.
        layer.Visible = visible;
        d.Deliver({category, "Visible", index, visible ? "1" : "0"});
    }
    return true;
}

// The per-layer checks of a frame; true when the frame is decided.
bool ShapeLayerEvents(PropertyPage& page, Geo2DPPGData& d, int i)
{
    // Checks the eye, the browse button, the text inputs, the chip and the feature combo in that
    // order; true ends the frame, and a later flag waits for the next one.
    Geo2DPPGData::ShapeLayer& layer = *d.ShapeLayers.Sections[size_t(i)];
    const std::string index = SLib::STR_FromNum(i);
    if (VisibilityEvent(d, layer, "Shape", index))
        return true;
    if (layer.BrowseClicked) {
        layer.BrowseClicked = false;
        // The dialog starts in the folder of the layer's file, or in the last used one. That start
        // is remembered even if the dialog is cancelled.
        const std::string start = layer.FilePath.empty() ? d.LastFolder : ParentFolder(layer.FilePath);
        const std::string chosen = DrawOpenFileDialog("shp,geojson,json", start);
        d.LastFolder = start;
        if (chosen.empty())
            return true;
        const std::string path = FSFormattedPath(chosen);
        if (path == layer.FilePath)
            return true;
        layer.FilePath = path;
        layer.SyncFilePathInput();
        d.LastFolder = ParentFolder(path);
        d.Deliver({"Shape", "FileDrop", "0", index, layer.FilePath});
        return true;
    }
    bool ended = false;
    const int k = EditingChange(layer, ended);
    if (k >= 0) {
        if (!ended)
            return true;
        Geo2DData& map = d.Map();
        // Sections added since the last read may have no record yet; without the resize, the index
        // i below could run past the end.
        if (map.ShapeLayerData.size() < d.ShapeLayers.Sections.size())
            map.ShapeLayerData.resize(d.ShapeLayers.Sections.size());
        if (k == 0) {
            // Quotes are stripped, as a pasted path may carry them. If what is left equals the
            // full path or just its file name, nothing was edited and the short display is
            // restored.
            const std::string typed = FSFormattedPath(SLib::STR_RemoveQuotes(layer.Inputs[0]));
            if (typed == layer.FilePath || typed == FileNamePart(layer.FilePath)) {
                layer.SyncFilePathInput();
                return true;
            }
            std::error_code error;
            // Another spelling of the same file is stored but not sent, which spares the map a
            // message. When the two files cannot be compared, equivalent gives false and the path
            // is sent.
            const bool same = !layer.FilePath.empty() && std::filesystem::equivalent(typed, layer.FilePath, error);
            layer.FilePath = typed;
            layer.SyncFilePathInput();
            if (!same)
                d.Deliver({"Shape", "FileDrop", "0", index, typed});
            return true;
        }
        Geo2DShapeLayerData& record = map.ShapeLayerData[size_t(i)];
        // The record holds the text last delivered, so leaving an input unchanged sends nothing.
        // Input 2, for example, sends {"Shape", "AuxData", "ColorValues", index, text}.
        std::string* target = k == 1 ? &record.Locations : k == 2 ? &record.ColorValues : &record.TimeValues;
        if (*target == layer.Inputs[size_t(k)])
            return true;
        *target = layer.Inputs[size_t(k)];
        d.Deliver({"Shape", "AuxData", kShapeAuxKeys[k - 1], index, *target});
        return true;
    }
    // While a colour is being dragged on the colour page, each frame with a new colour or opacity
    // can come through here and be sent.
    if (layer.CheckEventsColorChip(page, i)) {
        d.Deliver({"Shape", "ColorChip", index, SLib::STR_FromNum(layer.Color), SLib::STR_FromNum(layer.Alpha)});
        return true;
    }
    // The choice is read when the combo loses its focus, so picks tried in between are not sent.
    const bool focus = layer.FeatureCombo && layer.FeatureCombo->focus;
    if (focus != layer.FeatureFocus) {
        layer.FeatureFocus = focus;
        if (focus)
            return true;
        const int selected = layer.FeatureCombo->box.selected;
        if (selected == layer.FeatureID)
            return true;
        layer.FeatureID = selected;
        d.Deliver({"Shape", "FeatureID", index, SLib::STR_FromNum(selected)});
        return true;
    }
    return false;
}

bool CoordLayerEvents(Geo2DPPGData& d, int i)
{
    Geo2DPPGData::CoordLayer& layer = *d.CoordLayers.Sections[size_t(i)];
    const std::string index = SLib::STR_FromNum(i);
    if (VisibilityEvent(d, layer, "Coord", index))
        return true;
    bool ended = false;
    const int k = EditingChange(layer, ended);
    if (k < 0)
        return false;
    if (!ended || k > 4)
        return true;
    Geo2DData& map = d.Map();
    if (map.CoordLayerData.size() < d.CoordLayers.Sections.size())
        map.CoordLayerData.resize(d.CoordLayers.Sections.size());
    Geo2DCoordLayerData& record = map.CoordLayerData[size_t(i)];
    std::string* targets[] = {&record.Name, &record.Lon, &record.Lat, &record.Radius, &record.Color};
    if (*targets[k] == layer.Inputs[size_t(k)])
        return true;
    *targets[k] = layer.Inputs[size_t(k)];
    d.Deliver({"Coord", "SrcData", kCoordKeys[k], index, *targets[k]});
    return true;
}

std::vector<std::string> ProjModeBody(const Geo2DPPGData& d, int mode)
{
    // Mode 3 carries the five texts, which makes the eight entries Deliver looks for; other modes
    // send three.
    std::vector<std::string> body = {"General", "ProjMode", SLib::STR_FromNum(mode)};
    if (mode == 3)
        body.insert(body.end(), d.ProjTexts.begin(), d.ProjTexts.end());
    return body;
}

} // namespace

void DrawGeo2DPPG(PropertyPage& page, float, float)
{
    if (!TopPageData<Geo2DPPGData>(page) || !page.form)
        return;
    // The events are read after the form has been drawn, so they act on its state of this frame.
    DrawMapPageForm(page, kGeoFocusName);
    Geo2DPPGEvents(page);
}

void Geo2DPPGEvents(PropertyPage& page)
{
    auto* d = TopPageData<Geo2DPPGData>(page);
    if (!d || !page.form)
        return;

    Geo2DData& map = d->Map();
    const int selected = d->ProjCombo ? d->ProjCombo->box.selected : map.ProjectionMode;
    // The stored mode is the reference: it is updated before Deliver, so the change is seen once
    // and a file write takes the new mode with it.
    if (selected != map.ProjectionMode) {
        map.ProjectionMode = selected;
        d->ProjMode = selected;
        for (UILib::UIFormItem* item : d->ProjItems)
            item->SetCollapse(selected != 3);
        page.form->RequestUpdate();
        d->Deliver(ProjModeBody(*d, selected));
        return;
    }
    if (map.ProjectionMode == 3) {
        if (d->ApplyClicked || d->ResetClicked || d->CopyViewClicked) {
            // The flags are copied and cleared before the work, so no exit below leaves a click
            // behind. Reset and copy fill the texts and then deliver like Apply; a copy that finds
            // neither a view nor models delivers nothing.
            const bool reset = d->ResetClicked, copy = d->CopyViewClicked;
            d->ApplyClicked = d->ResetClicked = d->CopyViewClicked = false;
            if (reset)
                for (size_t k = 0; k < d->ProjTexts.size() && k < d->ProjDefaults.size(); ++k)
                    d->ProjTexts[k] = d->ProjDefaults[k];
            if (copy && !d->CopyCameraView())
                return;
            // Texts set by the buttons did not pass through the inputs, so they are marked as
            // accepted here.
            for (LabeledTextInput& input : d->ProjInputs)
                if (input.value)
                    input.accepted = *input.value;
            d->Deliver(ProjModeBody(*d, 3));
            return;
        }
        // Typed numbers are checked but not delivered; they wait in the texts for Apply.
        for (LabeledTextInput& input : d->ProjInputs) {
            bool changed = false;
            if (input.CheckEvents(page, changed))
                return;
        }
    }

    bool changed = false;
    d->ShapeLayers.CheckEvents(page, changed);
    if (changed) {
        // A list change goes out as event and index and ends the frame, so the layer checks start
        // next time with the new set of sections.
        d->Deliver({"Shape", "ListChange", SLib::STR_FromNum(d->ShapeLayers.LastEvent),
                    SLib::STR_FromNum(d->ShapeLayers.LastEventIndex)});
        return;
    }
    for (int i = 0; i < d->ShapeLayers.Count(); ++i)
        if (ShapeLayerEvents(page, *d, i))
            return;
    changed = false;
    d->CoordLayers.CheckEvents(page, changed);
    if (changed) {
        d->Deliver({"Coord", "ListChange", SLib::STR_FromNum(d->CoordLayers.LastEvent),
                    SLib::STR_FromNum(d->CoordLayers.LastEventIndex)});
        return;
    }
    for (int i = 0; i < d->CoordLayers.Count(); ++i)
        if (CoordLayerEvents(*d, i))
            return;
}

int UpdateGeo2DPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    auto* d = TopPageData<Geo2DPPGData>(page);
    // Messages without arguments are turned away, "Close" included, so arguments[0] is valid in
    // the branches below.
    if (arguments.empty() || !d)
        return 0;
    if (message == "Close") {
        CloseGeoSubPages(page);
        return 1;
    }
    if (message == "DispatchSheetSelection") {
        // Ignored when the sheet is the remembered one or while the form has the focus, so that an
        // edit in progress is not cut off by a selection elsewhere.
        if ((!page.stringValues.empty() && arguments[0] == page.stringValues[0]) ||
            (page.form && page.form->GetFocus()))
            return 1;
        if (arguments.size() > 1 && arguments[1] == "Chart" && IsMapSheet(ChartConfig(arguments[0]))) {
            page.stringValues = {arguments[0], arguments[1]};
            page.subject = arguments[0];
            page.nameSuffix = ": " + arguments[0];
            ExitGeo2DPPG(page);
            InitGeo2DPPG(page);
            CloseGeoSubPages(page);
            return 1;
        }
        CloseGeoPage(page);
        return 1;
    }
    if (arguments[0] == kGeoFocusName)
        return 0;
    if (message == "UpdateChart") {
        if (arguments.size() < 2 || arguments[1] != page.subject)
            return 1;
        // The chart is read again but the form's inputs are not touched; the records are then
        // grown to the number of sections so that a section's index stays valid.
        ReadGeoChart(*d);
        Geo2DData& map = d->Map();
        if (map.ShapeLayerData.size() < d->ShapeLayers.Sections.size())
            map.ShapeLayerData.resize(d->ShapeLayers.Sections.size());
        if (map.CoordLayerData.size() < d->CoordLayers.Sections.size())
            map.CoordLayerData.resize(d->CoordLayers.Sections.size());
        return 2;
    }
    if (message == "GeoFileDrop") {
        d->DragInShapeFile(arguments[0]);
        if (page.form)
            page.form->RequestUpdate();
        return 2;
    }
    if (message == "SetFeatureIDList") {
        // The index must read whole and name a layer; anything else changes nothing.
        int layer = -1;
        // The arguments are the sheet, the layer index and then the ids. The size test comes
        // before arguments[1] is read and guarantees that begin() + 2 is not past the end.
        if (arguments[0] == page.subject && arguments.size() > 1 &&
            ReadWholeInt(arguments[1], layer) && layer >= 0 && layer < d->ShapeLayers.Count())
            d->ShapeLayers.Sections[size_t(layer)]->FeatureOptions.assign(arguments.begin() + 2, arguments.end());
        return 2;
    }
    // Runs an edit over the input texts of all layers in both lists, for references to a deleted
    // or renamed sheet.
    auto eachLink = [d](const std::function<void(std::string&)>& edit) {
        for (auto& layer : d->ShapeLayers.Sections)
            for (std::string& text : layer->Inputs)
                edit(text);
        for (auto& layer : d->CoordLayers.Sections)
            for (std::string& text : layer->Inputs)
                edit(text);
    };
    if (message == "DeleteSheet") {
        if (arguments[0] == page.subject)
            CloseGeoPage(page);
        else
            eachLink([&](std::string& text) { CLO_Base::ApplyDeleteSheetRef(text, arguments[0]); });
        return 1;
    }
    if (message == "RenameSheet") {
        if (arguments.size() < 2)
            return 1;
        if (arguments[0] == page.subject) {
            // SheetName is what the map lookup goes by and subject is what messages are matched
            // against, so both have to follow the rename.
            d->SheetName = arguments[1];
            page.subject = arguments[1];
            if (!page.stringValues.empty())
                page.stringValues[0] = arguments[1];
            page.nameSuffix = ": " + arguments[1];
        } else {
            eachLink([&](std::string& text) { CLO_Base::ApplyRenameSheetRef(text, arguments[0], arguments[1]); });
        }
        return 1;
    }
    return 0;
}

// Also called directly when the page is re-targeted, followed at once by InitGeo2DPPG.
void ExitGeo2DPPG(PropertyPage& page) { DeleteFormAndData<Geo2DPPGData>(page); }

} // namespace Blocks
