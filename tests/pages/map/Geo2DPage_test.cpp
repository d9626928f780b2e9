// The "Edit Geo 2D" page: file drops into the layer lists, the copy of the
// page's layers into the map record, the inverse projection, the change
// messages one edit per frame, the checked feature lists and the chart file
// the page writes when no pane shows the map.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pages/chart/ChartLinkEditorFixture.h"
#include "interaction/layer/Block_NFD.h"
#include "pages/map/Geo2DPage.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"

namespace pages_test {
namespace {

// Tests put the page's form state in place by hand (focus flags, texts, combo indices, click
// flags), run its per-frame check, and compare the messages it tries to send to the map. Open
// swaps the page's SendToMap for a recorder whose return value says whether a pane took the
// message; when it says no, the edits are looked for in the chart file instead. Open also sets the
// sheet that Events without an argument and Edit rely on, so it comes first. Text edits are
// noticed when the focus leaves, which takes one check with the focus on and another with it off.
const char* const kGeoEditor = "Edit Geo 2D";

class Geo2DPageTest : public ChartLinkEditorTest {
protected:
    // A map chart sheet holding the record; its name.
    std::string MakeMap(const Geo2DData& record)
    {
        return MakeChart(ChartBase("Geo2D", ""), std::vector<Geo2DData>{record}, Geo2DFormat());
    }
    // Opens the page on the sheet; its messages are recorded, as if a pane
    // showed the map (paneShows) or none did.
    Blocks::Geo2DPPGData& Open(const std::string& sheet, bool paneShows = true)
    {
        Blocks::OpenGeo2DPPG(sheet);
        // The page is looked up only after a frame, since the frame's end carries out the page
        // manager's requests.
        Draw();
        current = sheet;
        Blocks::PropertyPage* page = Editor(kGeoEditor, sheet);
        EXPECT_NE(page, nullptr) << sheet;
        Blocks::Geo2DPPGData& d = DataOf<Blocks::Geo2DPPGData>(*page);
        // Installed after the opening frame, so sent starts with the first message that a test
        // itself causes.
        d.SendToMap = [this, paneShows](const std::vector<std::string>& message, bool) {
            sent.push_back(message);
            // False tells the page that no pane showed the map; the message is recorded either
            // way.
            return paneShows;
        };
        return d;
    }
    // The edit of a layer input: it takes the focus in one frame, then is
    // left with the text in another.
    template <class Layer>
    void Edit(Layer& layer, size_t input, const std::string& text)
    {
        // The check that follows lets the page see the input focused before the text changes;
        // without it there would be no focus to lose.
        layer.InputItems[input]->focus = true;
        Events();
        layer.Inputs[input] = text;
        // No check runs after this, so the caller's next Events sends the message. That gap lets a
        // test assert that nothing has gone out yet.
        layer.InputItems[input]->focus = false;
    }
    // The frame's checks alone, after a button's flag was set (drawing the
    // form would clear it: a button reports only the press it saw).
    void Events(const std::string& sheet) { Blocks::Geo2DPPGEvents(*Editor(kGeoEditor, sheet)); }
    void Events() { Events(current); }
    // Drops the command, the sheet and "Mini", leaving the part that differs between edits. A
    // message that was not sent or is too short gives an empty list, so a comparison fails instead
    // of reading past the end.
    std::vector<std::string> Body(size_t at) const
    {
        if (at >= sent.size() || sent[at].size() < 3)
            return {};
        return std::vector<std::string>(sent[at].begin() + 3, sent[at].end());
    }
    std::string Scratch(const std::string& name) { return (tarvo::test::ScratchDir("geo2dpage") / name).string(); }

    // Grows in sending order; tests clear it so that Body counts from 0 again.
    std::vector<std::vector<std::string>> sent;
    std::string current;
};

TEST_F(Geo2DPageTest, DropsFillTheFocusedLayerOrAddOneAboveIt)
{
    const std::string sheet = MakeMap(Geo2DData());
    Blocks::Geo2DPPGData& d = Open(sheet);
    ASSERT_EQ(d.ShapeLayers.Count(), 1) << "a map without layers shows one empty section";
    ASSERT_EQ(d.CoordLayers.Count(), 1);
    const std::string first = Scratch("first.shp");
    // The file has to exist on disk, since a path that is not found is shown with a mark and in
    // red, as the second drop checks.
    std::ofstream(first) << "x";

    // The only section is still empty, so the drop fills it instead of adding another.
    d.DragInShapeFile(first);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<std::string>{"UpdateGeo2DPPG", sheet, "Mini", "Shape", "FileDrop", "0", "0",
                                                 first}));
    EXPECT_EQ(d.ShapeLayers.Sections[0]->Inputs[0], "first.shp");
    EXPECT_EQ(d.ShapeLayers.Sections[0]->InputItems[0]->format.textColour, 0x000000);

    d.DragInShapeFile("/data/maps/world.shp");
    ASSERT_EQ(sent.size(), 2u);
    // The number after FileDrop is 1 when a layer was added and 0 when the focused one was filled;
    // the layer index follows it.
    EXPECT_EQ(Body(1), (std::vector<std::string>{"Shape", "FileDrop", "1", "0", "/data/maps/world.shp"}))
        << "a second file adds a layer above the focused one, with the index the focused one had";
    ASSERT_EQ(d.ShapeLayers.Count(), 2);
    EXPECT_EQ(d.ShapeLayers.Focused, 0);
    Blocks::Geo2DPPGData::ShapeLayer& world = *d.ShapeLayers.Sections[0];
    EXPECT_EQ(world.FilePath, "/data/maps/world.shp");
    EXPECT_EQ(world.Inputs[0], "(MISSING) world.shp");
    EXPECT_EQ(world.InputItems[0]->format.textColour, 0xFF0000);
    // Entering the focus replaces the marked short name with the path, so the mark cannot become
    // part of the edited text.
    EXPECT_TRUE(world.FilePathEnterFocus());
    EXPECT_EQ(world.Inputs[0], "/data/maps/world.shp") << "the input shows the whole path while edited";
    EXPECT_EQ(d.ShapeLayers.Sections[1]->FilePath, first);

    // Backslashes become slashes.
    d.DragInShapeFile("C:\\maps\\a.geojson");
    EXPECT_EQ(sent.back().back(), "C:/maps/a.geojson");
}

TEST_F(Geo2DPageTest, StoredLayersAreShownInOrderAndCopiedBack)
{
    Geo2DData record;
    record.ProjectionMode = 3;
    // Three numbers instead of the five that mode 3 sends elsewhere, to show how a shorter stored
    // list is displayed.
    record.ProjectionData = {-10.0, 10.0, 40.0};
    for (int i = 0; i < 3; ++i) {
        Geo2DShapeLayerData layer;
        layer.FilePath = "/maps/l" + std::to_string(i) + ".shp";
        // Sizes 5, 6 and 7 differ from the default of 1, so the copies below show whether a layer
        // kept its own value or was made anew.
        layer.LineSize = 5.0f + float(i);
        layer.FillMode = 2;
        layer.ShapeColor = 0x102030 + i;
        layer.Visible = i != 1;
        record.ShapeLayerData.push_back(layer);
    }
    record.CoordLayerData.resize(1);
    const std::string sheet = MakeMap(record);
    Blocks::Geo2DPPGData& d = Open(sheet);
    ASSERT_EQ(d.ShapeLayers.Count(), 3);
    EXPECT_EQ(d.ShapeLayers.Focused, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.ShapeLayers.Sections[size_t(i)]->FilePath, "/maps/l" + std::to_string(i) + ".shp");
        // The eye button is selected when the layer is hidden, the reverse of Visible; only layer
        // 1 is hidden here.
        EXPECT_EQ(d.ShapeLayers.Sections[size_t(i)]->VisibleButton->selected, i == 1);
    }
    EXPECT_EQ(d.ProjInputs.size(), 3u) << "three projection numbers show three inputs";
    // Texts keep five entries and leave the unused ones empty, while the defaults are complete
    // whatever was stored.
    EXPECT_EQ(d.ProjTexts, (std::vector<std::string>{"-10", "10", "40", "", ""}));
    EXPECT_EQ(d.ProjDefaults, (std::vector<std::string>{"-180", "180", "-85", "85", "6"}));

    // Three sections over three layers keep the line sizes and fill modes.
    d.ShapeLayers.Sections[2]->Inputs[3] = "=Sheet1!A1:A3";
    // The section count equals the layer count, so the sections' values go into the existing
    // layers, and fields such as LineSize, which the sections do not supply, survive.
    d.CopyPPGInputToChartData();
    ASSERT_EQ(d.Map().ShapeLayerData.size(), 3u);
    EXPECT_EQ(d.Map().ShapeLayerData[2].LineSize, 7.0f);
    EXPECT_EQ(d.Map().ShapeLayerData[2].FillMode, 2);
    EXPECT_EQ(d.Map().ShapeLayerData[2].TimeValues, "=Sheet1!A1:A3");

    // Two sections over three layers: two default entries filled from the sections.
    d.ShapeLayers.Sections.pop_back();
    // The section and form lists run in parallel, so both are shortened.
    d.ShapeLayers.SectionForms.pop_back();
    d.CoordLayers.Sections[0]->Inputs = {"a", "b", "c", "d", "e"};
    d.CopyPPGInputToChartData();
    ASSERT_EQ(d.Map().ShapeLayerData.size(), 2u);
    // With two sections against three layers the entries start from defaults: the line size drops
    // from 5 to 1 and the fill mode from 2 to 0. Path, visibility and colour come from the
    // sections and are kept.
    EXPECT_EQ(d.Map().ShapeLayerData[0].LineSize, 1.0f);
    EXPECT_EQ(d.Map().ShapeLayerData[0].FillMode, 0);
    EXPECT_EQ(d.Map().ShapeLayerData[1].FilePath, "/maps/l1.shp");
    EXPECT_FALSE(d.Map().ShapeLayerData[1].Visible);
    EXPECT_EQ(d.Map().ShapeLayerData[0].ShapeColor, 0x102030);
    const Geo2DCoordLayerData& coord = d.Map().CoordLayerData[0];
    EXPECT_EQ((std::vector<std::string>{coord.Name, coord.Lon, coord.Lat, coord.Radius, coord.Color}),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(Geo2DPageTest, TheInverseProjectionUndoesThePlaneAndTheCustomScale)
{
    Blocks::MercatorMap plain;
    // Starting at 1 makes the zeros below proof that both outputs were written.
    double lon = 1, lat = 1;
    // The plane's centre maps to 0, 0, and 50000 units east of it are 180 degrees, as the next
    // call shows.
    plain.InvertMercator(50000, 25000, lon, lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
    plain.InvertMercator(100000, 25000, lon, lat);
    EXPECT_EQ(lon, 180.0);
    // Far beyond the plane's edge the latitude only approaches the pole, hence the tolerance.
    plain.InvertMercator(0, 1e9, lon, lat);
    EXPECT_NEAR(lat, 90.0, 1e-4) << "no clamping";

    // Mercator HD: x * 20000 - 1e9 back to the plane.
    Blocks::MercatorMap hd;
    hd.SetCustom({1.0, 2.0});
    // The arguments come to 0 and -5e8. Adding 1e9 and dividing by 20000 gives 50000 and 25000,
    // the plane's centre again.
    hd.InvertMercator(50000 * 20000.0 - 1e9, 25000 * 20000.0 - 1e9, lon, lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
    // Mercator HDX: the box's centre is at 0.
    Blocks::MercatorMap hdx;
    // West, east, south and north bounds in degrees, then the exponent of the scale.
    hdx.SetCustom({-20.0, 20.0, -10.0, 10.0, 6.0});
    hdx.InvertMercator(0, 0, lon, lat);
    EXPECT_NEAR(lon, 0.0, 1e-5);
    EXPECT_NEAR(lat, 0.0, 1e-5);
    // The 40 degrees of longitude are the wider side and cover 2 * 10^6 units, so 10^6 from the
    // centre is half of that, 20 degrees.
    hdx.InvertMercator(1e6, 0, lon, lat);
    EXPECT_NEAR(lon, 20.0, 1e-4) << "the wider extent spans 2 * 10^6";
}

TEST_F(Geo2DPageTest, EditsBecomeOneChangeMessageAFrame)
{
    // The three leading entries are the ones Body cuts off. An empty sheet name still takes its
    // place, so the positions do not shift.
    EXPECT_EQ(Blocks::Geo2DMiniMessage("Geo2DChartSettingsPPG", "", {"Shape", "LineMethod"}),
              (std::vector<std::string>{"Geo2DChartSettingsPPG", "", "Mini", "Shape", "LineMethod"}));
    Geo2DData record;
    // Several layers of each kind, so that an index of 2 or 1 in a message cannot be mistaken for
    // a default 0.
    record.ShapeLayerData.resize(3);
    record.CoordLayerData.resize(2);
    const std::string sheet = MakeMap(record);
    Blocks::Geo2DPPGData& d = Open(sheet);
    ASSERT_EQ(d.ProjItems.size(), 3u);
    EXPECT_TRUE(d.ProjItems[0]->collapse) << "Mercator hides the custom projection";

    // The projection: "Mercator HDX" sends its five texts and shows the inputs.
    d.ProjCombo->box.selected = 3;
    // No click flag is needed: the check finds that the combo's selection has changed.
    Events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(0), (std::vector<std::string>{"General", "ProjMode", "3", "-180", "180", "-85", "85", "6"}));
    EXPECT_FALSE(d.ProjItems[0]->collapse);
    EXPECT_FALSE(d.ProjItems[2]->collapse);
    d.ProjTexts[0] = "-20";
    // A changed projection text goes out only with Apply, unlike the layer inputs, which send when
    // they are left.
    d.ApplyClicked = true;
    Events(sheet);
    EXPECT_EQ(Body(1), (std::vector<std::string>{"General", "ProjMode", "3", "-20", "180", "-85", "85", "6"}));
    d.ResetClicked = true;
    Events(sheet);
    EXPECT_EQ(Body(2)[3], "-180") << "Reset puts the defaults back and sends them";
    d.ProjCombo->box.selected = 2;
    Events();
    // Without a custom projection the mode goes alone, with no numbers after it.
    EXPECT_EQ(Body(3), (std::vector<std::string>{"General", "ProjMode", "2"}));
    EXPECT_TRUE(d.ProjItems[1]->collapse);
    sent.clear();

    // The time values of the third layer.
    Edit(*d.ShapeLayers.Sections[2], 3, "=Sheet1!C1:C9");
    EXPECT_TRUE(sent.empty()) << "nothing goes while the input is edited";
    Events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(0), (std::vector<std::string>{"Shape", "AuxData", "TimeValues", "2", "=Sheet1!C1:C9"}));
    // The same text again: gaining and losing the focus is not enough, the text must also differ.
    Edit(*d.ShapeLayers.Sections[2], 3, "=Sheet1!C1:C9");
    Events();
    EXPECT_EQ(sent.size(), 1u) << "an input left unchanged sends nothing";
    sent.clear();

    // Two layers left in one frame: the earlier now, the later next frame.
    Blocks::Geo2DPPGData::CoordLayer& a = *d.CoordLayers.Sections[0];
    Blocks::Geo2DPPGData::CoordLayer& b = *d.CoordLayers.Sections[1];
    a.InputItems[2]->focus = true;
    // A check after each focus lets the page note both inputs as being edited before they are left
    // together below.
    Events();
    b.InputItems[1]->focus = true;
    Events();
    a.Inputs[2] = "=Sheet1!A1:A5";
    b.Inputs[1] = "=Sheet1!B1:B5";
    a.InputItems[2]->focus = b.InputItems[1]->focus = false;
    Events();
    // Both edits are ready, but one check sends one message; the second must be held over and not
    // lost.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(0), (std::vector<std::string>{"Coord", "SrcData", "Latitude", "0", "=Sheet1!A1:A5"}));
    // Nothing was touched since the last check, so this message can only be the edit that was held
    // back.
    Events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Body(1), (std::vector<std::string>{"Coord", "SrcData", "Longitude", "1", "=Sheet1!B1:B5"}));
    sent.clear();

    // The eye toggle, the colour, the feature ID.
    Blocks::Geo2DPPGData::ShapeLayer& first = *d.ShapeLayers.Sections[0];
    // Selected means hidden, so the message ends with 0 for not visible.
    first.VisibleButton->selected = true;
    first.VisibleClicked = true;
    Events(sheet);
    EXPECT_EQ(Body(0), (std::vector<std::string>{"Shape", "Visible", "0", "0"}));
    EXPECT_FLOAT_EQ(first.VisibleButton->selectedFormat.fillAlpha, 0.7f);
    // Colour and alpha are set without any flag; the check compares them with what it last knew
    // and sends both in one message.
    first.Color = 0x112233;
    first.Alpha = 0.5f;
    Events();
    EXPECT_EQ(Body(1), (std::vector<std::string>{"Shape", "ColorChip", "0", std::to_string(0x112233), "0.5"}));
    EXPECT_FLOAT_EQ(first.ColorChip->format.outlineWidth, 0.0f);
    // White is sent as a change too, which is why the feature message below is at position 3 and
    // the total is 4.
    first.Color = 0xFFFFFF;
    Events();
    EXPECT_FLOAT_EQ(first.ColorChip->format.outlineWidth, 1.0f) << "a white chip is outlined";
    first.FeatureOptions = {"<None>", "NAME", "ISO"};
    first.FeatureCombo->focus = true;
    Events();
    // Applied once the focus leaves, like the text inputs. The message carries the option's index,
    // 2 for "ISO", and not its name.
    first.FeatureCombo->box.selected = 2;
    first.FeatureCombo->focus = false;
    Events();
    EXPECT_EQ(Body(3), (std::vector<std::string>{"Shape", "FeatureID", "0", "2"}));
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(Geo2DPageTest, FeatureListsAndFilePathsAreCheckedBeforeUse)
{
    const std::string sheet = MakeMap(Geo2DData());
    Blocks::Geo2DPPGData& d = Open(sheet);
    Blocks::PropertyPage& page = *Editor(kGeoEditor, sheet);
    const std::vector<std::string> start = d.ShapeLayers.Sections[0]->FeatureOptions;
    // In turn: no index, an index that is no number, no options, a negative index, a number with a
    // trailing letter, and another sheet's name.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {sheet}, {sheet, "x"}, {sheet, "1"}, {sheet, "-1", "A"}, {sheet, "0x", "A"}, {"Other", "0", "A"}}) {
        EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "SetFeatureIDList", args), 2);
        // Refused and accepted lists both return 2, so the options themselves have to be compared.
        EXPECT_EQ(d.ShapeLayers.Sections[0]->FeatureOptions, start) << args.size() << " " << args.back();
    }
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "SetFeatureIDList", {sheet, "0", "Loading..."}), 2);
    EXPECT_EQ(d.ShapeLayers.Sections[0]->FeatureOptions, std::vector<std::string>{"Loading..."});
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "SetFeatureIDList", {"Geo2DPPG", "0"}), 0);
    // The second argument names the sheet: another one gives 1, the page's own gives 2.
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "UpdateChart", {"X", "Other"}), 1);
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "UpdateChart", {"X", sheet}), 2);
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "Unknown", {"X"}), 0);
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "Close", {}), 0);

    // Sheet links follow renames and deletes of other sheets.
    d.CoordLayers.Sections[0]->Inputs[2] = "=Sheet1!A1:A3";
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "RenameSheet", {"Sheet1", "Data2"}), 1);
    // Only the sheet name inside the link changes, the range stays; deleting the sheet replaces
    // the whole link.
    EXPECT_EQ(d.CoordLayers.Sections[0]->Inputs[2], "=Data2!A1:A3");
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(page, "DeleteSheet", {"Data2"}), 1);
    EXPECT_EQ(d.CoordLayers.Sections[0]->Inputs[2], "=#REF!");

    // The file input: quotes and backslashes are taken as typed plainly.
    const std::string file = Scratch("typed.shp");
    std::ofstream(file) << "x";
    Edit(*d.ShapeLayers.Sections[0], 0, "\"" + file + "\"");
    Events();
    ASSERT_EQ(sent.size(), 1u);
    // A typed path sends the same message as a dropped file, with the quotes removed.
    EXPECT_EQ(Body(0), (std::vector<std::string>{"Shape", "FileDrop", "0", "0", file}));
    // The bare name means the file the layer already has, so it is not taken as a new path.
    Edit(*d.ShapeLayers.Sections[0], 0, "typed.shp");
    Events();
    EXPECT_EQ(sent.size(), 1u) << "leaving the input with the name it shows sends nothing";

    // The file dialog: a cancel only moves the start folder.
    std::vector<Blocks::FileDialogRequest> asked;
    Blocks::SetScriptedFileDialog([&](const Blocks::FileDialogRequest& r) -> std::optional<std::string> {
        asked.push_back(r);
        return std::nullopt;
    });
    d.ShapeLayers.Sections[0]->BrowseClicked = true;
    Events(sheet);
    // The script holds a reference to asked, which ends with this test, so it is taken out again
    // right after use.
    Blocks::SetScriptedFileDialog({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Filter, "shp,geojson,json");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(Geo2DPageTest, WithNoPaneTheChartFileTakesTheEditsAndTheProjectionNumbers)
{
    const std::string sheet = MakeMap(Geo2DData());
    // False here makes every message count as not delivered, which sends the edits to the chart
    // file.
    Blocks::Geo2DPPGData& d = Open(sheet, false);
    d.ProjCombo->box.selected = 3;
    Events();
    d.ProjTexts = {"-20", "30", "-10", "15", "7"};
    d.ApplyClicked = true;
    Events(sheet);
    Edit(*d.CoordLayers.Sections[0], 1, "=Sheet1!B1:B4");
    Events();
    ChartBase base;
    std::vector<Geo2DData> data;
    Geo2DFormat format;
    // Reading the sheet back checks what was written to the file, not just the page's own record.
    ReadChart(sheet, base, data, format);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].ProjectionMode, 3);
    EXPECT_EQ(data[0].ProjectionData, (std::vector<double>{-20, 30, -10, 15, 7}))
        << "Apply with no pane keeps the five numbers";
    ASSERT_EQ(data[0].CoordLayerData.size(), 1u);
    EXPECT_EQ(data[0].CoordLayerData[0].Lon, "=Sheet1!B1:B4");
    // The record began without layers; the empty section that the page shows is written as one
    // layer.
    EXPECT_EQ(data[0].ShapeLayerData.size(), 1u);

    // "Copy Camera View" with a saved view writes its corners in degrees.
    d.Map().ViewRects = {{-1e6, -1e6, 1e6, 1e6}};
    // The corners are converted with these bounds and not with the texts typed above: at exponent
    // 6 a width of 2 * 10^6 is 40 degrees, so -1e6 becomes -20 and 1e6 becomes 20.
    d.Map().ProjectionData = {-20, 20, -10, 10, 6};
    d.CopyViewClicked = true;
    Events(sheet);
    EXPECT_EQ(d.ProjTexts[0], "-20");
    // This text was "30" before, so it shows that the view was copied; the first was "-20"
    // already.
    EXPECT_EQ(d.ProjTexts[1], "20");
    EXPECT_EQ(d.ProjTexts[4], "7") << "the exponent stays";
    // Neither a view nor bounds: nothing.
    d.Map().ViewRects.clear();
    d.MapBounds = [] { return std::vector<double>(); };
    // A value that no copy would give, so finding it again proves that the texts were left alone.
    d.ProjTexts[0] = "1";
    d.CopyViewClicked = true;
    Events(sheet);
    EXPECT_EQ(d.ProjTexts[0], "1");
}

TEST_F(Geo2DPageTest, AnEmptyNameMakesAMapSheetAndTheOpenPageFollowsIt)
{
    Blocks::OpenGeo2DPPG("");
    // The frame brings up the page for the sheet just made, as in Open.
    Draw();
    const std::vector<std::string> maps = ChartSheetsOfType("Geo2D");
    ASSERT_EQ(maps.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(maps[0].rfind("Geo2D", 0), 0u);
    Blocks::PropertyPage* page = Editor(kGeoEditor, maps[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pos, glm::vec2(30.0f, 130.0f));
    EXPECT_EQ(page->size, glm::vec2(450.0f, 525.0f));
    EXPECT_EQ(page->nameSuffix, ": " + maps[0]);
    Blocks::OpenGeo2DPPG("");
    Draw();
    EXPECT_EQ(ChartSheetsOfType("Geo2D").size(), 2u);
    EXPECT_EQ(Blocks::GetPpgIndexes(kGeoEditor).size(), 1u) << "the open page switches to the new sheet";
    // The lookup goes by sheet as well as page name, so the old sheet no longer has an editor.
    EXPECT_EQ(Editor(kGeoEditor, maps[0]), nullptr);
    // A selection of a sheet that is no map closes the page.
    page = &pages()[size_t(Blocks::GetPpgIndex(kGeoEditor))];
    // The page is gone only after the next frame, so the pointer must not be used beyond this
    // call.
    EXPECT_EQ(Blocks::UpdateGeo2DPPG(*page, "DispatchSheetSelection", {"Nope", "Chart"}), 1);
    Draw();
    EXPECT_FALSE(Blocks::Geo2DPageIsOpen());
}

} // namespace
} // namespace pages_test
