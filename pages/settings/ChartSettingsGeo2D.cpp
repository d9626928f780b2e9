/*
 * Builds and runs the 2D map section of the chart settings page: shape layers, point layers and
 * saved camera views. The init handler pushes the section's data onto the page's stack and builds
 * widgets over the map's first Geo2DData record. On later passes the event handler compares what
 * the widgets hold with that record, or with last-seen copies, stores the first difference it
 * meets and returns. Camera views are edited as text, so they are parsed and projected on the way
 * into the record and converted back on the way out. The line drawing method is the exception to
 * per-chart storage: it is one static value for all loaded maps and is kept in the user settings.
 */
#include "pages/settings/ChartSettingsGeo2D.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fast_float/fast_float.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/geo/CLO_Geo2D.h"
#include "data/geo/GeoProjection.h"
#include "core/basics/StringLib.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSettingsRows.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/map/Geo2DPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/SelectColorPage.h"
#include "pages/map/ShapeInfoPage.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kGeoSettingsSender = "Geo2DChartSettingsPPG";
const char* const kGeoPoller = "Geo2DChartSettings";
const char* const kGeoMargin = "15";

void GeoSpacer(UILib::UIForm& form) { UILib::AddSpacer(form, 9.0f); }

// The section is the entry on top of the page's stack above the page's own.
ChartSettingsPPGData_Geo2D* GeoSection(PropertyPage& page)
{
    // A stack holding just the page's own entry gives null, as does a top entry of another section
    // type. The entry is cast to ChartSettingsPPGData_Base first because that is the pointer type
    // the init handler pushed; the two casts have to name the same type.
    return page.dataStack.size() < 2 ? nullptr
                                     : dynamic_cast<ChartSettingsPPGData_Geo2D*>(
                                           static_cast<ChartSettingsPPGData_Base*>(page.dataStack.back()));
}

// Gives the record that the whole section edits. A map without records gets an empty one added
// here, so the result is null just for a null map, and even a read through this method can change
// GeoData. The pointer refers to an element of GeoData and should be fetched again after anything
// that may grow it.
Geo2DData* MapRecord(CLO_Geo2D* map)
{
    if (!map)
        return nullptr;
    if (map->GeoData.empty())
        map->GeoData.emplace_back();
    return &map->GeoData.front();
}

void SendGeoSettings(CLO_Geo2D& map, const std::string& sheet, const std::vector<std::string>& body)
{
    map.MiniUpdate(Geo2DMiniMessage(kGeoSettingsSender, sheet, body));
}

// Drawing attributes follow the records, then a quiet-frame save.
bool SaveStep(CLO_Geo2D& map)
{
    map.SyncShapeAttributes();
    map.SyncCoordAttributes();
    map.SaveChart(false);
    return true;
}

// A palette of four colours: a shorter stored one is padded from the
// default theme, so the strip and its four chips always have a colour.
std::vector<int> FourColours(std::vector<int> palette)
{
    // Padding takes the fallback colour of the same position, not the first one: a stored palette
    // of one colour keeps it at 0 and gets fallback colours 1, 2 and 3. A palette of six is cut to
    // its first four.
    static const std::vector<int> fallback = Geo2DChartCoordAttributes().BubbleColorPalette;
    for (size_t k = palette.size(); k < 4; ++k)
        palette.push_back(fallback[k % fallback.size()]);
    palette.resize(4);
    return palette;
}

// Judges by the last extension, ignoring case: "ROADS.SHP" counts, "roads.shp.zip" does not. The
// lambda takes unsigned char because std::tolower is undefined for negative char values.
bool IsShapeFile(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".shp" || ext == ".shape" || ext == ".geojson" || ext == ".json";
}

std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The collapse flags of form items [first, end).
void ShowRange(UILib::UIForm& form, std::pair<int, int> range, bool show)
{
    // The end is clipped to the number of items, so a range reaching past the form is harmless.
    // The ranges are positions in form.items: inserting a row before them after the build would
    // make them hide the wrong rows.
    for (int i = range.first; i < range.second && i < int(form.items.size()); ++i)
        form.items[size_t(i)]->SetCollapse(!show);
}

// Accepts a field only if the number fills it once blanks and tabs are trimmed: " 3.5 " gives 3.5,
// while "12abc", "1 2" and a blank field fail. The decimal point is fixed to '.', independent of
// the locale, which fits a list whose separator is the comma.
bool WholeDouble(std::string field, double& value)
{
    const size_t a = field.find_first_not_of(" \t");
    if (a == std::string::npos)
        return false;
    field = field.substr(a, field.find_last_not_of(" \t") - a + 1);
    const fast_float::parse_options options{fast_float::chars_format::general, '.'};
    const auto r = fast_float::from_chars_advanced(field.data(), field.data() + field.size(), value, options);
    return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

} // namespace

// ---- Camera views ----

std::vector<double> GeoViewRectFromText(const std::string& text, const Geo2DData* map)
{
    // Splitting keeps empty fields, so "1,,3,4" has four fields and then fails on the second. An
    // empty text yields one empty field and is turned away by the count.
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // A trailing empty field (a comma after the last number) is dropped.
    if (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    if (fields.size() != 4)
        return {};
    double v[4];
    for (size_t k = 0; k < 4; ++k)
        if (!WholeDouble(fields[k], v[k]))
            return {};
    // The corners may be typed in any order. "10, 50, -5, 40" becomes {-5, 40, 10, 50}: first the
    // x pair is swapped, then the y pair. This is done before projecting, so the ordering holds
    // for the typed values.
    if (v[0] > v[2])
        std::swap(v[0], v[2]);
    if (v[1] > v[3])
        std::swap(v[1], v[3]);
    // A ProjectionMode of 0 or below, or no record at all, means the numbers are used as typed.
    // Otherwise the two corners are projected, in double precision, and the rectangle is spanned
    // by the results.
    if (!map || map->ProjectionMode <= 0)
        return {v[0], v[1], v[2], v[3]};
    const GeoProjection projection = GeoProjection::FromRecord(map->ProjectionMode, map->ProjectionData);
    const glm::dvec2 a = projection.ProjectD(v[0], v[1]);
    const glm::dvec2 b = projection.ProjectD(v[2], v[3]);
    return {a.x, a.y, b.x, b.y};
}

// The counterpart of GeoViewRectFromText. The rectangle is taken by value because it is
// overwritten with the unprojected corners. These come back from ReadOut as floats, so on a
// projected map a trip through text can change the last digits. Fewer than four numbers give an
// empty text, which parses back to an empty rectangle.
std::string GeoViewRectText(const Geo2DData* map, std::vector<double> rect)
{
    if (rect.size() < 4)
        return "";
    if (map && map->ProjectionMode > 0) {
        const GeoProjection projection = GeoProjection::FromRecord(map->ProjectionMode, map->ProjectionData);
        const glm::vec2 a = projection.ReadOut({rect[0], rect[1]});
        const glm::vec2 b = projection.ReadOut({rect[2], rect[3]});
        rect = {a.x, a.y, b.x, b.y};
    }
    std::string text;
    for (size_t k = 0; k < 4; ++k)
        text += (k ? ", " : "") + SLib::STR_FromNum(rect[k], 6);
    return text;
}

std::vector<double> ChartSettingsPPGData_Geo2D::ToViewRect(const std::string& text) const
{
    return GeoViewRectFromText(text, Map && !Map->GeoData.empty() ? &Map->GeoData.front() : nullptr);
}

std::string ChartSettingsPPGData_Geo2D::FromViewRect(CLO_Geo2D* map, std::vector<double> rect)
{
    return GeoViewRectText(map && !map->GeoData.empty() ? &map->GeoData.front() : nullptr, std::move(rect));
}

// Runs through NewSectionFunc for a new section of the view list and adds its two text rows.
// InputItems must end up as name at 0 and rectangle at 1, since the other methods read them by
// position and take a size of two as the sign that the section is built. The callbacks capture
// this section's data, so the inputs must not call them after it is gone.
void ChartSettingsPPGData_Geo2D::InitCamView(UILib::UIForm& form, CamViewData& view)
{
    const char* labels[] = {"Name", "Rect"};
    for (size_t k = 0; k < 2; ++k) {
        UILib::UIFormLabeledTextMapInput* row =
            UILib::AddLabeledTextMapInput(form, view.Inputs[k], UILib::UITextMap::ModeSingleLine, labels[k]);
        row->heightText = "23";
        row->label.widthText = "50";
        row->inner.fillWeight = 1.0f;
        row->inner.map.ExitFocus = [this](bool cancel) { return ExitCamViewFocus(cancel); };
        // Entering and typing are tracked for the rectangle alone. An edited name reaches the
        // record when its field loses focus, through the ExitFocus callback that both rows share.
        if (k == 1) {
            row->inner.map.EnterFocus = [this] { return EnterCamViewFocus(); };
            row->inner.map.ValidateKey = [this](unsigned int& key) { return ValidateCamViewKey(key); };
        } else {
            UILib::AddSpacer(form, "5");
        }
        view.InputItems.push_back(&row->inner);
    }
}

// The focus callbacks only leave a number in CamEditState, and CamEvents acts on it in its next
// pass: 1 is just entered, 2 is focused with nothing pending, 3 is typed in, 4 is just left and 0
// is idle. Storing the text is thus kept out of the input's own callback.
bool ChartSettingsPPGData_Geo2D::EnterCamViewFocus()
{
    CamEditState = 1;
    return true;
}

bool ChartSettingsPPGData_Geo2D::ExitCamViewFocus(bool)
{
    CamEditState = 4;
    return true;
}

bool ChartSettingsPPGData_Geo2D::ValidateCamViewKey(unsigned int& key)
{
    // A key in these ranges marks the text as edited, overriding a state of 1 or 2. Other keys
    // leave the state alone. The key is passed on unchanged and the result is true in either case.
    if ((key >= 32 && key <= 127) || (key >= 320 && key <= 334) || key == 259 || key == 261)
        CamEditState = 3;
    return true;
}

// Copies the selected view's rectangle from the record into its text input after the map has
// flagged a change. CamEvents calls it in the idle state, so text being edited is not overwritten.
void ChartSettingsPPGData_Geo2D::SyncGeoCamView()
{
    if (!Map || !Map->CamViewsChanged)
        return;
    // The flag is cleared before the checks below, so a change that arrives without a valid
    // selected view is dropped rather than tried again on each pass.
    Map->CamViewsChanged = false;
    Geo2DData* record = MapRecord(Map);
    const int e = Map->SelectedCamView;
    if (e < 0 || size_t(e) >= record->ViewRects.size())
        return;
    // Works on a copy: the corners are put in ascending order for the text, while the record keeps
    // the order it had. A stored {8, 1, 2, 5} is shown as if it were {2, 1, 8, 5}.
    std::vector<double> rect = record->ViewRects[size_t(e)];
    if (rect.size() == 4) {
        if (rect[0] > rect[2])
            std::swap(rect[0], rect[2]);
        if (rect[1] > rect[3])
            std::swap(rect[1], rect[3]);
    }
    if (e < CamViews.Count() && CamViews.Sections[size_t(e)]->InputItems.size() == 2)
        CamViews.Sections[size_t(e)]->InputItems[1]->map.Set(FromViewRect(Map, rect));
}

// Rebuilds the record's view names and rectangles from all sections and requests a save. The
// section list is the authority: both arrays are resized to it, so entries beyond the last section
// are removed.
void ChartSettingsPPGData_Geo2D::UpdateGeoCamView()
{
    if (!Map)
        return;
    Geo2DData* record = MapRecord(Map);
    const size_t n = CamViews.Sections.size();
    record->ViewNames.resize(n);
    record->ViewRects.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const CamViewData& view = *CamViews.Sections[i];
        // A built section is read from its live inputs, since their text can be newer than the
        // Inputs strings. A rectangle text that does not parse, such as a half-typed "10, 20", is
        // stored as an empty rectangle until it is completed.
        const bool built = view.InputItems.size() == 2;
        record->ViewNames[i] = built ? view.InputItems[0]->map.GetText() : view.Inputs[0];
        record->ViewRects[i] = ToViewRect(built ? view.InputItems[1]->map.GetText() : view.Inputs[1]);
    }
    Map->SaveChart(false);
}

ChartSettingsPPGData_Geo2D::ChartSettingsPPGData_Geo2D(CLO_Geo2D* map) : Map(map)
{
    UseLinePrimitives = AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod == 0;
    CamViews.NewSectionFunc = [this](UILib::UIForm& form, CamViewData& view) { InitCamView(form, view); };
}

// An edit still pending when the page closes is stored first, while the inputs and the map pointer
// are there to be read. After that the map stops showing its camera views, and the poll that the
// init handler switched on is switched off again.
ChartSettingsPPGData_Geo2D::~ChartSettingsPPGData_Geo2D()
{
    if (CamEditState > 0)
        UpdateGeoCamView();
    if (Map) {
        Map->ShowCamViews = false;
        Map->SelectedCamView = -1;
    }
    if (AppCore::PMPTR)
        AppCore::PMPTR->SetPoll(kGeoPoller, false);
    CamViews.NewSectionFunc = nullptr;
}

// Shows the rows that fit a layer's mode and hides the rest. Mode 0 shows the theme and both ring
// controls, mode 1 swaps the theme for the single colour, and modes 2 and 3 show the marker file
// and the single colour without the rings. The caller sets the option's Mode beforehand.
void ChartSettingsPPGData_Geo2D::SyncBubbleMode(UILib::UIForm& form, int layer)
{
    if (layer < 0 || size_t(layer) >= CoordOptions.size())
        return;
    CoordOptionData& o = *CoordOptions[size_t(layer)];
    // The row flags are changed with the collapser open. A closed one is opened for the duration
    // and shut again afterwards, so the section ends in the state it was found in.
    const bool wasOpen = CoordCollapser && CoordCollapser->open;
    if (CoordCollapser && !wasOpen)
        CoordCollapser->SetState(true, false);
    const bool marker = o.Mode > 1;
    ShowRange(form, o.MarkerRows, marker);
    ShowRange(form, o.ThemeRows, o.Mode == 0);
    ShowRange(form, o.ColorRows, o.Mode != 0);
    ShowRange(form, o.RingColorRows, !marker);
    ShowRange(form, o.RingSizeRows, !marker);
    if (CoordCollapser && !wasOpen)
        CoordCollapser->SetState(false, false);
    form.RequestUpdate();
}

// Switches the drawing method for all maps at once: on is method 0, off is method 1. The static
// value is set before the messages go out, so a map that reacts at once already finds the new
// method. The choice is then written to the user settings and not to any chart.
void SetGeo2DLinePrimitives(bool on)
{
    const int method = on ? 0 : 1;
    AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod = method;
    for (AppCore::ChartSheet* pane : AppCore::ChartSheet::GetLoadedChartSheets())
        if (pane && pane->Layout)
            if (auto* map = dynamic_cast<CLO_Geo2D*>(pane->Layout->GetSelf()))
                SendGeoSettings(*map, "", {"Shape", "LineMethod"});
    if (AppCore::AppDataIO* hub = AppCore::ADIO) {
        hub->UserSettings.LineMode = method;
        hub->UserSettings.WriteToDisk(hub->VersionFolder);
    }
}

// ---- The section ----

void h_InitChartSettingsPPG_Geo2D(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    if (!shared || !page.form)
        return;
    CLO_Geo2D* map = shared->Chart ? dynamic_cast<CLO_Geo2D*>(shared->Chart->GetSelf()) : nullptr;
    auto* d = new ChartSettingsPPGData_Geo2D(map);
    // The sheet name is sent along with this section's messages; a page opened without string
    // values uses an empty one.
    d->SheetName = page.stringValues.empty() ? std::string() : page.stringValues[0];
    if (AppCore::PMPTR)
        AppCore::PMPTR->SetPoll(kGeoPoller, true);
    // Pushed before the early return for a missing map, so the page still has a section entry in
    // that case. The event and update handlers find it, see that Map is null and do nothing more.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    UILib::UIForm& form = *page.form;
    shared->ShowChartBorder = shared->ShowChartFill = shared->ShowBkgdAlpha = false;
    GeoSpacer(form);
    UILib::UIFormHeader* title = AddChartSettingsTitle(form, "2D Geo Analysis");
    title->format.fontIndex = GetGeneralFont("headerS");
    GeoSpacer(form);
    Geo2DData* record = MapRecord(map);
    if (!record)
        return;

    // Shape layers.
    UILib::UIFormCollapserButton* shapes = AddChartSettingsPPGHeader(page.form, "Shape Layer Options");
    shared->Headers.push_back(shapes);
    d->ShapeOpen = &shapes->open;
    GeoSpacer(form);
    ChartSettingsRows rows(form);
    // Starting values for the change checks in ShapeEvents. The two checkboxes work directly on
    // the record, so the old value has to be remembered separately to notice a click.
    d->LastTimeSeriesAccum = record->ShapeAttributes.TimeSeriesAccum;
    d->LastAntiAliasing = record->ShapeAttributes.AntiAliasing;
    const std::pair<const char*, bool*> boxes[] = {{"Animation Accumulate", &record->ShapeAttributes.TimeSeriesAccum},
                                                   {"AntiAliasing", &record->ShapeAttributes.AntiAliasing},
                                                   {"Use Line Primitives", &d->UseLinePrimitives}};
    for (const auto& [label, flag] : boxes) {
        UILib::UIFormLabeledCheckBox* box = UILib::AddLabeledCheckBox(form, *flag, 16.0f, label);
        box->marginLeftText = box->marginRightText = kGeoMargin;
    }
    GeoSpacer(form);
    const size_t shapeCount = record->ShapeLayerData.size();
    // Both lists get their full length before the loop because the Info buttons write into their
    // slots of InfoClicked, which must not move while rows are added.
    d->FillModeCombos.assign(shapeCount, nullptr);
    d->InfoClicked.assign(shapeCount, false);
    for (size_t i = 0; i < shapeCount; ++i) {
        Geo2DShapeLayerData& layer = record->ShapeLayerData[i];
        UILib::UIForm* row = UILib::InsertForm(form, int(form.items.size()), 1);
        row->heightText = "25";
        row->marginLeftText = row->marginRightText = kGeoMargin;
        // Backslashes are turned first, so a path saved with them splits on any platform:
        // "C:\maps\roads.shp" gives "roads". A layer without a file name is shown as "Layer 1",
        // "Layer 2" and so on.
        const std::string stem = std::filesystem::path(Slashed(layer.FilePath)).stem().string();
        UILib::UIFormHeader* name = UILib::AddHeader(*row, stem.empty() ? "Layer " + std::to_string(i + 1) : stem);
        name->format.fontIndex = GetGeneralFont("tab");
        UILib::AddSpacer(*row, "0")->fillWeight = 1.0f;
        UILib::AddTextButton(*row, d->InfoClicked[i], "Info")->widthText = "45";
        GeoSpacer(form);
        // The loaded model decides which list of fill modes is offered. A layer that has no model
        // at its index is judged by its file extension instead.
        const bool shapeFile = i < map->Models.size() ? map->Models[i].SourceKind <= 1 : IsShapeFile(layer.FilePath);
        d->FillModeCombos[i] =
            AddChartSettingsCombo(form, "Geo2DChartSettings_Shape_" + std::to_string(i),
                                  shapeFile ? d->FillModes : d->FileFillModes, "Fill Mode:", layer.FillMode);
        GeoSpacer(form);
        // One slider per layer goes into a shared set, so the slider's index equals the layer's
        // index. ShapeEvents relies on this when it asks for slider i.
        d->LineSizeSliders.MakeSlider(form, "Line Size", layer.LineSize, {0.0f, 10.0f}, kGeoMargin);
    }
    GeoSpacer(form);
    rows.Into({shapes});
    shapes->SetState(false, false);

    // Point layers.
    UILib::UIFormCollapserButton* coords = AddChartSettingsPPGHeader(page.form, "Coordinate Layer Options");
    shared->Headers.push_back(coords);
    d->CoordOpen = &coords->open;
    d->CoordHeader = d->CoordCollapser = coords;
    GeoSpacer(form);
    rows.Skip();
    d->SyncSliders = record->CoordSyncAttrib;
    UILib::AddLabeledCheckBox(form, d->SyncSliders, 20.0f, "Sync Sliders")->marginLeftText = kGeoMargin;
    GeoSpacer(form);
    d->CoordOptions.clear();
    for (size_t i = 0; i < record->CoordLayerData.size(); ++i) {
        Geo2DCoordLayerData& layer = record->CoordLayerData[i];
        Geo2DChartCoordAttributes& a = layer.Attributes;
        // Each option block is allocated on its own because the form and its widgets keep pointing
        // at members such as Theme and SelectClicked. The vector can grow without moving the
        // blocks.
        d->CoordOptions.push_back(std::make_unique<ChartSettingsPPGData_Geo2D::CoordOptionData>());
        ChartSettingsPPGData_Geo2D::CoordOptionData& o = *d->CoordOptions.back();
        AddChartSettingsTitle(form, layer.Name.empty() ? "Layer " + std::to_string(i + 1) : layer.Name);
        GeoSpacer(form);
        o.Mode = a.Mode;
        // Both flags start equal, so building the page does not look like a click on the checkbox.
        o.CustomMarker = o.LastCustomMarker = o.Mode > 1;
        UILib::AddLabeledCheckBox(form, o.CustomMarker, 20.0f, "Custom Marker")->marginLeftText = kGeoMargin;
        GeoSpacer(form);
        // From here the row ranges are noted as half-open pairs while the rows are added, for
        // SyncBubbleMode to show or hide. A new row belongs between the first and second mark of
        // its group, or it will not follow the mode.
        o.MarkerRows.first = int(form.items.size());
        UILib::UIForm* markerRow = UILib::InsertForm(form, int(form.items.size()), 1);
        markerRow->heightText = "25";
        markerRow->marginLeftText = markerRow->marginRightText = kGeoMargin;
        o.MarkerPath = a.SpritePath;
        UILib::UIFormLabeledTextMapInput* file =
            UILib::AddLabeledTextMapInput(*markerRow, o.MarkerPath, UILib::UITextMap::ModeSingleLine, "File:");
        file->fillWeight = file->inner.fillWeight = 1.0f;
        o.MarkerInput = &file->inner;
        UILib::AddTextButton(*markerRow, o.SelectClicked, "Select")->widthText = "55";
        GeoSpacer(form);
        o.MarkerRows.second = o.ThemeRows.first = int(form.items.size());
        UILib::UIFormText* colours = UILib::AddText(form, "Colors");
        colours->format.fontIndex = GetGeneralFont("tab");
        colours->format.textColour = 0x7AAECE;
        colours->marginLeftText = kGeoMargin;
        // The padded palette is written back to the record, so CoordEvents can compare four
        // colours without checking the length. If the first colour is -1, the theme strip starts
        // from the default palette instead.
        a.BubbleColorPalette = FourColours(a.BubbleColorPalette);
        o.Theme.colors = a.BubbleColorPalette[0] == -1 ? Geo2DChartCoordAttributes().BubbleColorPalette
                                                       : a.BubbleColorPalette;
        o.Theme.heightText = "130";
        o.Theme.marginLeftText = o.Theme.marginRightText = kGeoMargin;
        o.Theme.buttonLabels = {"Open Presets", "Flip", "Auto Blend"};
        form.AddCustomItem(&o.Theme);
        GeoSpacer(form);
        o.ThemeRows.second = o.ColorRows.first = int(form.items.size());
        o.ColorChip.MakeColorChip(form, &a.SpriteColor, "Color", "40", "22")->marginLeftText = kGeoMargin;
        GeoSpacer(form);
        o.ColorRows.second = int(form.items.size());
        // Colour and alpha are remembered in two slots, 0 for modes 0 and 1 and 1 for the custom
        // marker modes, so that the checkbox can bring back the values of the other kind.
        const int slot = o.Mode > 1 ? 1 : 0;
        o.SavedColor[slot] = a.SpriteColor;
        o.SavedAlpha[slot] = a.Alpha;
        o.RingColorRows.first = int(form.items.size());
        o.RingColorChip.MakeColorChip(form, &a.BubbleRingColor, "Ring Color", "40", "22")->marginLeftText =
            kGeoMargin;
        GeoSpacer(form);
        o.RingColorRows.second = int(form.items.size());
        GeoSpacer(form);
        // The order of the slider calls matters: Radius, Ring Size and Alpha become indexes 0, 1
        // and 2, which CoordEvents uses to copy a value to the other layers. The hidden Ring Size
        // slider still keeps its index.
        o.Sliders.MakeSlider(form, "Radius", a.Radius, {0.00001f, 64.0f}, kGeoMargin);
        o.RingSizeRows.first = int(form.items.size());
        o.Sliders.MakeSlider(form, "Ring Size", a.BubbleRingSize, {0.0f, 0.5f}, kGeoMargin);
        o.RingSizeRows.second = int(form.items.size());
        o.Sliders.MakeSlider(form, "Alpha", a.Alpha, {0.0f, 1.0f}, kGeoMargin);
        GeoSpacer(form);
    }
    rows.Into({coords});
    for (size_t i = 0; i < d->CoordOptions.size(); ++i)
        d->SyncBubbleMode(form, int(i));
    coords->SetState(false, false);

    // Camera views.
    UILib::UIFormCollapserButton* cams = AddChartSettingsPPGHeader(page.form, "Camera Views");
    shared->Headers.push_back(cams);
    d->CamOpen = &cams->open;
    GeoSpacer(form);
    rows.Skip();
    UILib::UIForm* list = UILib::InsertForm(form, int(form.items.size()), 0);
    list->marginLeftText = list->marginRightText = kGeoMargin;
    d->CamViews.InitSectionList(list, "Camera Views", true, "Drag a rectangle to define a camera view.");
    // One section exists even when no view is stored. The loop therefore fills this one for the
    // first view and adds sections from the second on: three views give one plus two sections.
    d->CamViews.AddSection();
    // Names and rectangles of unequal length are evened: missing entries are empty.
    const size_t views = std::max(record->ViewNames.size(), record->ViewRects.size());
    record->ViewNames.resize(views);
    record->ViewRects.resize(views);
    for (size_t i = 0; i < views; ++i) {
        if (i > 0)
            d->CamViews.AddSection();
        // A section just added is expected to be the focused one, which is how the loop reaches
        // it. The focus goes back to the first section once all are filled.
        ChartSettingsPPGData_Geo2D::CamViewData& view = *d->CamViews.Sections[size_t(d->CamViews.Focused)];
        view.Inputs = {record->ViewNames[i], ChartSettingsPPGData_Geo2D::FromViewRect(map, record->ViewRects[i])};
        for (size_t k = 0; k < 2 && k < view.InputItems.size(); ++k)
            view.InputItems[k]->map.Set(view.Inputs[k]);
    }
    if (d->CamViews.Focused != 0)
        d->CamViews.SetFocused(0);
    rows.Into({cams});
    cams->SetState(false, false);
}

namespace {

// Handles at most one change per call and returns true for it; a second change made in the same
// frame is found on a later pass, since it still differs from its stored value.
bool ShapeEvents(PropertyPage& page, ChartSettingsPPGData_Geo2D& d, Geo2DData& record)
{
    CLO_Geo2D& map = *d.Map;
    if (record.ShapeAttributes.TimeSeriesAccum != d.LastTimeSeriesAccum) {
        d.LastTimeSeriesAccum = record.ShapeAttributes.TimeSeriesAccum;
        SendGeoSettings(map, d.SheetName, {"Shape", "TimeSeriesAccum"});
        return SaveStep(map);
    }
    if (record.ShapeAttributes.AntiAliasing != d.LastAntiAliasing) {
        d.LastAntiAliasing = record.ShapeAttributes.AntiAliasing;
        return SaveStep(map);
    }
    // Compared with the static drawing method instead of a last-seen copy. No chart save follows,
    // as the value is not part of the record.
    if (d.UseLinePrimitives != (AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod == 0)) {
        SetGeo2DLinePrimitives(d.UseLinePrimitives);
        return true;
    }
    for (size_t i = 0; i < d.FillModeCombos.size() && i < record.ShapeLayerData.size(); ++i) {
        Geo2DShapeLayerData& layer = record.ShapeLayerData[i];
        if (d.FillModeCombos[i] && d.FillModeCombos[i]->selected != layer.FillMode) {
            layer.FillMode = d.FillModeCombos[i]->selected;
            // The message carries the layer index from 0 and the new mode as text: the second
            // layer set to mode 3 sends "Shape", "FillMode", "1", "3".
            SendGeoSettings(map, d.SheetName, {"Shape", "FillMode", std::to_string(i), std::to_string(layer.FillMode)});
            return SaveStep(map);
        }
        if (i < d.InfoClicked.size() && d.InfoClicked[i]) {
            d.InfoClicked[i] = false;
            OpenShapeInfoPPG(d.SheetName, int(i), {page.pos.x, UILib::GetGlobalMousePos().y});
            return true;
        }
        bool changed = false;
        if (d.LineSizeSliders.CheckEventsAt(page, changed, "Layer " + std::to_string(i + 1), i)) {
            if (changed)
                SaveStep(map);
            return true;
        }
    }
    return false;
}

bool CoordEvents(PropertyPage& page, ChartSettingsPPGData_Geo2D& d, Geo2DData& record)
{
    CLO_Geo2D& map = *d.Map;
    if (d.SyncSliders != record.CoordSyncAttrib) {
        record.CoordSyncAttrib = d.SyncSliders;
        return true;
    }
    for (size_t i = 0; i < d.CoordOptions.size() && i < record.CoordLayerData.size(); ++i) {
        ChartSettingsPPGData_Geo2D::CoordOptionData& o = *d.CoordOptions[i];
        Geo2DChartCoordAttributes& a = record.CoordLayerData[i].Attributes;
        const std::string name = "Coord Layer " + std::to_string(i + 1);
        if (o.CustomMarker != o.LastCustomMarker) {
            o.LastCustomMarker = o.CustomMarker;
            // The low bit is kept and the marker adds 2, so 0 becomes 2 and 1 becomes 3. Clearing
            // the box leads back to the mode it came from.
            o.Mode = (o.Mode & 1) + (o.CustomMarker ? 2 : 0);
            a.Mode = o.Mode;
            const int slot = o.CustomMarker ? 1 : 0;
            a.SpriteColor = o.SavedColor[slot];
            a.Alpha = o.SavedAlpha[slot];
            o.ColorChip.SyncColor(); // the chip shows the restored colour; no edit of its own
            d.SyncBubbleMode(*page.form, int(i));
            return SaveStep(map);
        }
        if (o.SelectClicked) {
            o.SelectClicked = false;
            SheetManager* sheets = SMGR();
            std::error_code error;
            std::string start = o.MarkerPath;
            // The file dialog starts at the current marker if that path exists, otherwise in the
            // "markers" folder of the version folder. The error_code overload keeps an unreadable
            // path from throwing.
            if (start.empty() || !std::filesystem::exists(start, error))
                start = AppCore::ADIO ? (std::filesystem::path(AppCore::ADIO->VersionFolder) / "markers").string()
                                      : std::string();
            const std::string chosen = sheets ? Slashed(sheets->ImportImageUI(start)) : std::string();
            if (!chosen.empty()) {
                o.MarkerPath = chosen;
                if (o.MarkerInput)
                    o.MarkerInput->map.Set(chosen);
                if (chosen != a.SpritePath) {
                    a.SpritePath = chosen;
                    return SaveStep(map);
                }
                return true;
            }
            // A cancelled dialog changes nothing, and the loop goes on with the next layer; this
            // layer's remaining controls are looked at in the next pass.
            continue;
        }
        // A typed path is taken over when the input loses focus, so the map is not asked to load a
        // marker for each half-typed name. Gaining focus only ends the pass.
        const bool focus = o.MarkerInput && o.MarkerInput->GetFocus();
        if (focus != o.LastMarkerFocus) {
            o.LastMarkerFocus = focus;
            if (focus)
                return true;
            const std::string path = Slashed(o.MarkerPath);
            if (path != a.SpritePath) {
                a.SpritePath = path;
                return SaveStep(map);
            }
        }
        // The button name is taken and cleared in one go, so a press is handled once even though
        // the branches below return early.
        const std::string pressed = o.Theme.pressedButton;
        o.Theme.pressedButton.clear();
        if (pressed == "Open Presets") {
            OpenThemePresetsPPG(page, "ChartSettingsPPG_Geo", ": Coord Color Theme", o.Theme.colors,
                                d.PresetSecondary, {-1.0f, UILib::GetGlobalMousePos().y - 100.0f}, 0);
            return true;
        }
        if (pressed == "Flip" || pressed == "Auto Blend") {
            if (pressed == "Flip")
                FlipColorTheme(o.Theme.colors);
            else
                AutoBlendColorTheme(o.Theme.colors);
            a.BubbleColorPalette = o.Theme.colors;
            return SaveStep(map);
        }
        if (o.ColorChip.CheckEvents(page, name + ", Marker", 0))
            return true;
        if (o.ColorChip.SyncColor()) {
            const int slot = o.Mode > 1 ? 1 : 0;
            o.SavedColor[slot] = a.SpriteColor;
            o.SavedAlpha[slot] = a.Alpha;
            return SaveStep(map);
        }
        if (o.RingColorChip.CheckEvents(page, name + ", Ring", 0))
            return true;
        if (o.RingColorChip.SyncColor())
            return SaveStep(map);
        bool changed = false;
        if (o.Sliders.CheckEvents(page, changed, name, 0)) {
            if (!changed)
                return true;
            const int k = o.Sliders.lastChanged;
            // With syncing on, the value just set in this layer is copied to all point layers, for
            // the moved slider alone: dragging Alpha to 0.5 sets every Alpha to 0.5 and leaves
            // each Radius and Ring Size as it was.
            if (d.SyncSliders && k >= 0 && k < 3) {
                const float value = k == 0 ? a.Radius : k == 1 ? a.BubbleRingSize : a.Alpha;
                for (Geo2DCoordLayerData& other : record.CoordLayerData) {
                    float* slot = k == 0 ? &other.Attributes.Radius
                                  : k == 1 ? &other.Attributes.BubbleRingSize
                                           : &other.Attributes.Alpha;
                    *slot = value;
                }
            }
            return SaveStep(map);
        }
        // Presets, flips and blends may leave another number of colours; the loop below indexes
        // four in both the theme and the record.
        o.Theme.colors = FourColours(o.Theme.colors);
        for (size_t k = 0; k < 4; ++k) {
            if (k < o.Theme.clicked.size() && o.Theme.clicked[k]) {
                o.Theme.clicked[k] = false;
                OpenSelectColorPPG(page, &o.Theme.colors[k], nullptr, ": Color Theme Chip " + std::to_string(i),
                                   int(k));
                return true;
            }
            // The loop stops at the first differing colour, so a preset that changes all four is
            // taken over in four passes, with a save for each.
            if (o.Theme.colors[k] != a.BubbleColorPalette[k]) {
                a.BubbleColorPalette[k] = o.Theme.colors[k];
                return SaveStep(map);
            }
        }
    }
    return false;
}

bool CamEvents(PropertyPage& page, ChartSettingsPPGData_Geo2D& d)
{
    CLO_Geo2D& map = *d.Map;
    // A section closed in the middle of an edit still has its text stored here, once, because the
    // state is then reset to 0. This is why the caller runs CamEvents for a closed section too.
    if (!*d.CamOpen) {
        if (d.CamEditState > 0) {
            d.UpdateGeoCamView();
            d.CamEditState = 0;
            map.ShowCamViews = false;
            map.SelectedCamView = -1;
            SaveStep(map);
        }
        return false;
    }
    bool changed = false;
    const bool handled = d.CamViews.CheckEvents(page, changed);
    if (changed)
        d.UpdateGeoCamView();
    // Read after CheckEvents, so a focus change made during that call is already seen. The copy
    // also keeps the old value for the return below, as the switch overwrites the member.
    const int state = d.CamEditState;
    switch (state) {
    case 0:
        d.SyncGeoCamView();
        break;
    // Entering the field stores the current texts but does not count as a change; typing (3) and
    // leaving (4) do, and so also refresh the drawing attributes through SaveStep.
    case 1:
        d.CamEditState = 2;
        d.UpdateGeoCamView();
        break;
    case 3:
        d.CamEditState = 2;
        d.UpdateGeoCamView();
        changed = true;
        break;
    case 4:
        d.CamEditState = 0;
        d.UpdateGeoCamView();
        changed = true;
        break;
    default:
        break;
    }
    map.ShowCamViews = true;
    map.SelectedCamView = d.CamViews.Focused;
    if (changed)
        SaveStep(map);
    // Any state above 0 reports the pass as handled, including the quiet state 2, so the page
    // counts as busy for as long as the rectangle has focus.
    return handled || changed || state > 0;
}

} // namespace

// Shape and point events are looked at only while their section is open, and the first one to
// report an event ends the pass.
bool h_EventsChartSettingsPPG_Geo2D(PropertyPage& page)
{
    ChartSettingsPPGData_Geo2D* d = GeoSection(page);
    if (!d || !d->Map || !page.form)
        return false;
    Geo2DData& record = *MapRecord(d->Map);
    if (d->ShapeOpen && *d->ShapeOpen && ShapeEvents(page, *d, record))
        return true;
    if (d->CoordOpen && *d->CoordOpen && CoordEvents(page, *d, record))
        return true;
    return d->CamOpen && CamEvents(page, *d);
}

// Answers "UpdateChart" with 1 and any other message with 0. It follows mode changes made to the
// record elsewhere by showing the rows that fit the new mode.
int h_UpdateChartSettingsPPG_Geo2D(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message != "UpdateChart")
        return 0;
    ChartSettingsPPGData_Geo2D* d = GeoSection(page);
    if (!d || !d->Map || !page.form)
        return 1;
    const Geo2DData& record = *MapRecord(d->Map);
    // The options were built one per layer. If layers have since been added or removed, the
    // indexes no longer match, so nothing is adjusted.
    if (record.CoordLayerData.size() != d->CoordOptions.size() || d->CoordOptions.empty())
        return 1;
    for (size_t i = 0; i < d->CoordOptions.size(); ++i)
        if (record.CoordLayerData[i].Attributes.Mode != d->CoordOptions[i]->Mode) {
            d->CoordOptions[i]->Mode = record.CoordLayerData[i].Attributes.Mode;
            d->SyncBubbleMode(*page.form, int(i));
        }
    return 1;
}

} // namespace Blocks
