// The map section of Chart Settings over a real map layout: camera views
// typed as degrees and stored in the map's plane, the marker switch that
// restores each mode's colour, synchronised sliders, the line method kept in
// the user settings, and stored view lists of unequal length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pages/settings/ChartSectionFixture.h"
#include "app/user_AppDataIO.h"
#include "charts/geo/CLO_Geo2D.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "pages/settings/ChartSettingsGeo2D.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormMapInputs.h"

namespace pages_test {
namespace {

// Tests the map section from its text conversion up to whole frames. The first test calls the
// converters directly: four typed degrees become an ordered rectangle in the map's plane and turn
// back into text with six decimals. The others build the section over a map owned by the fixture,
// open its headers and run the events function after each edit, then look for the result in the
// layer attributes, the view lists or the user settings. The line rendering method is static and
// shared by the whole process, so the test that changes it also restores it.
TEST(GeoCameraViews, TextsBecomeOrderedRectanglesInTheMapsPlane)
{
    Geo2DData mercator;
    mercator.ProjectionMode = 1;
    // The text reads longitude, latitude, longitude, latitude. The longitudes come in the wrong
    // order, so they are swapped: r[0] is 175 * 100000 / 360, about 48611.1, and r[2] is 190 *
    // 100000 / 360, about 52777.8.
    const std::vector<double> r = Blocks::GeoViewRectFromText("10, 20, -5, 60", &mercator);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_DOUBLE_EQ(r[0], (-5 + 180) * 100000.0 / 360);
    EXPECT_DOUBLE_EQ(r[2], (10 + 180) * 100000.0 / 360);
    EXPECT_LT(r[1], r[3]);
    EXPECT_EQ(Blocks::GeoViewRectText(&mercator, r), "-5.000000, 20.000000, 10.000000, 60.000000");

    // Refused text gives an empty vector. Spaces, exponents and one trailing comma are accepted; a
    // wrong count of numbers, trailing letters and an empty text are not.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{" 1e1 , 20, -5, 60", true}, {"10, 20, -5, 60,", true}, {"10, 20, -5", false},
                 {"1, 2, 3, 4, 5", false},     {"10, 20, -5, 60x", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::GeoViewRectFromText(c.text, &mercator).size(), c.valid ? 4u : 0u) << c.text;

    const std::vector<double> polar = Blocks::GeoViewRectFromText("0, 0, 10, 89", &mercator);
    ASSERT_EQ(polar.size(), 4u);
    // The clamp happens on the way into the plane, so 89 degrees is lost and the text below reads
    // 85.352203. The user sees the limit instead of the number typed.
    EXPECT_NEAR(polar[3], 76000.1126136258, 1e-6) << "the latitude is clamped";
    EXPECT_EQ(Blocks::GeoViewRectText(&mercator, polar), "0.000000, 0.000000, 10.000000, 85.352203");

    Geo2DData none;
    // Mode 0 keeps plain degrees, but the corners are still put in order.
    none.ProjectionMode = 0;
    EXPECT_EQ(Blocks::GeoViewRectFromText("10, 20, -5, 60", &none), (std::vector<double>{-5, 20, 10, 60}));
    EXPECT_EQ(Blocks::GeoViewRectText(nullptr, {1, 2, 3}), "");
}

class GeoSectionTest : public ChartSectionTest {
protected:
    void SetUp() override
    {
        ChartSectionTest::SetUp();
        config.Name = "Map";
        map = std::make_unique<CLO_Geo2D>(&config, 0);
        map->ChartFile = (tarvo::test::ScratchDir("geosection") / "map.chart").string();
        map->Initialized = true;
        // The tests and Coord index GeoData[0], so the one entry must exist before a section is
        // built.
        map->GeoData.resize(1);
    }
    Blocks::ChartSettingsPPGData_Geo2D& Build()
    {
        // The same order as in TearDown: the form goes first, then the sections, so Build can
        // replace whatever form or section the page already has.
        page.DeletePPGForm();
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        page.MakeNewForm(0);
        auto* shared = new Blocks::ChartSettingsPPGData("");
        shared->Chart = map.get();
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(shared));
        Blocks::h_InitChartSettingsPPG_Geo2D(page);
        for (UILib::UIFormCollapserButton* h : shared->Headers)
            h->SetState(true, false);
        return *static_cast<Blocks::ChartSettingsPPGData_Geo2D*>(
            static_cast<Blocks::ChartSettingsPPGData_Base*>(page.dataStack.back()));
    }
    void TearDown() override
    {
        page.DeletePPGForm(); // before the section, which owns the theme strips in it
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        // The shared data holds a plain pointer to the map, so the map goes only after the entries
        // are deleted.
        map.reset();
        ChartSectionTest::TearDown();
    }
    Geo2DChartCoordAttributes& Coord(size_t i) { return map->GeoData[0].CoordLayerData[i].Attributes; }

    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Geo2D> map;
};

TEST_F(GeoSectionTest, TheMarkerSwitchRestoresEachModesColourAndSlidersMaySync)
{
    map->GeoData[0].CoordLayerData.resize(2);
    // Mode 1 is a bubble and mode 3 a marker. One layer of each lets the switch be tested from
    // both sides.
    Coord(0).Mode = 1;
    Coord(1).Mode = 3;
    Coord(1).SpriteColor = 0x00FF00;
    Coord(1).BubbleColorPalette = {0x111111};
    Blocks::ChartSettingsPPGData_Geo2D& d = Build();
    ASSERT_EQ(d.CoordOptions.size(), 2u);
    EXPECT_EQ(Coord(1).BubbleColorPalette.size(), 4u) << "a short palette is padded to four colours";
    EXPECT_EQ(Coord(1).BubbleColorPalette[0], 0x111111);
    // Bubble and marker have separate rows in the form, and the rows of the mode not in use are
    // collapsed. Switching the mode has to swap them, as checked again below.
    EXPECT_TRUE(page.form->items[size_t(d.CoordOptions[0]->MarkerRows.first)]->collapse);
    EXPECT_FALSE(page.form->items[size_t(d.CoordOptions[0]->ColorRows.first)]->collapse);

    // Layer 0 (a bubble) switched to a marker: white at 1.0; back: its bubble colour.
    Coord(0).SpriteColor = 0x123456;
    // Slot 0 keeps the bubble colour while the layer is a marker. It is set together with the
    // record because the section was built before this colour was chosen; switching back must
    // return 0x123456.
    d.CoordOptions[0]->SavedColor[0] = 0x123456;
    d.CoordOptions[0]->CustomMarker = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(Coord(0).Mode, 3);
    EXPECT_EQ(Coord(0).SpriteColor, 0xFFFFFF);
    EXPECT_FLOAT_EQ(Coord(0).Alpha, 1.0f);
    EXPECT_FALSE(page.form->items[size_t(d.CoordOptions[0]->MarkerRows.first)]->collapse);
    d.CoordOptions[0]->CustomMarker = false;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(Coord(0).Mode, 1);
    EXPECT_EQ(Coord(0).SpriteColor, 0x123456);
    // Layer 1 started as a marker: its first switch off gives 0x287BE9 at 0.8.
    d.CoordOptions[1]->CustomMarker = false;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(Coord(1).Mode, 1);
    EXPECT_EQ(Coord(1).SpriteColor, 0x287BE9);
    EXPECT_FLOAT_EQ(Coord(1).Alpha, 0.8f);
    d.CoordOptions[1]->CustomMarker = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(Coord(1).SpriteColor, 0x00FF00) << "the marker colour it had comes back";

    // "Sync Sliders": stored without a save; then a moved ring size reaches every layer.
    d.SyncSliders = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_TRUE(map->GeoData[0].CoordSyncAttrib);
    // The moved slider is imitated by storing the value and raising flag 1, the ring size. With
    // sync on, the section copies 0.3 from layer 1 to layer 0.
    Coord(1).BubbleRingSize = 0.3f;
    *d.CoordOptions[1]->Sliders.changeFlags[1] = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_FLOAT_EQ(Coord(0).BubbleRingSize, 0.3f);
    d.SyncSliders = false;
    // Sync is switched off in a frame of its own, so the slider move after it is judged without
    // sync.
    Blocks::h_EventsChartSettingsPPG_Geo2D(page);
    Coord(0).BubbleRingSize = 0.05f;
    *d.CoordOptions[0]->Sliders.changeFlags[1] = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_FLOAT_EQ(Coord(1).BubbleRingSize, 0.3f) << "without sync only the moved layer changes";
}

TEST_F(GeoSectionTest, CameraViewsAreEvenedShownAndWrittenBack)
{
    // Set before the rectangle is made, because the conversion reads the projection mode from this
    // record.
    map->GeoData[0].ProjectionMode = 1;
    // Two names but only one rectangle: the second view must still get its row, with an empty
    // rectangle text.
    map->GeoData[0].ViewNames = {"Europe", "Asia"};
    map->GeoData[0].ViewRects = {Blocks::GeoViewRectFromText("-10, 35, 30, 60", &map->GeoData[0])};
    Blocks::ChartSettingsPPGData_Geo2D& d = Build();
    ASSERT_EQ(d.CamViews.Count(), 2) << "names and rectangles of unequal length are evened";
    EXPECT_EQ(d.CamViews.Focused, 0);
    EXPECT_EQ(d.CamViews.Sections[0]->Inputs[1], "-10.000000, 35.000000, 30.000000, 60.000000");
    EXPECT_EQ(d.CamViews.Sections[1]->Inputs[1], "");

    // A typed rectangle reaches the model with the key.
    d.CamViews.Sections[1]->InputItems[1]->map.Set("10, 20, -5, 60");
    unsigned key = '0';
    d.ValidateCamViewKey(key);
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    ASSERT_EQ(map->GeoData[0].ViewRects.size(), 2u);
    // The longitudes were typed as 10 and -5 and are compared with the ordered form, so typed text
    // goes through the same sorting as stored views.
    EXPECT_EQ(map->GeoData[0].ViewRects[1], Blocks::GeoViewRectFromText("-5, 20, 10, 60", &map->GeoData[0]));
    EXPECT_EQ(map->GeoData[0].ViewNames[1], "Asia");
    EXPECT_TRUE(map->ShowCamViews);
    // View 1 was typed into, yet view 0 stays selected; the test never moved the focus away from
    // it.
    EXPECT_EQ(map->SelectedCamView, 0);

    // A rectangle dragged on the map shows in the focused view's text.
    d.ExitCamViewFocus(false);
    Blocks::h_EventsChartSettingsPPG_Geo2D(page);
    map->GeoData[0].ViewRects[0] = Blocks::GeoViewRectFromText("0, 0, 20, 10", &map->GeoData[0]);
    // The map raises this flag and the section lowers it once the text is refreshed, so a drag is
    // taken over once.
    map->CamViewsChanged = true;
    Blocks::h_EventsChartSettingsPPG_Geo2D(page);
    EXPECT_FALSE(map->CamViewsChanged);
    EXPECT_EQ(d.CamViews.Sections[0]->InputItems[1]->map.GetText(), "0.000000, 0.000000, 20.000000, 10.000000");
}

TEST_F(GeoSectionTest, UseLinePrimitivesSetsTheMethodAndTheUserSettings)
{
    // Restored in the last line. A fatal ASSERT in between would return early and leave the
    // changed method to later tests, so only EXPECT is used here.
    const int before = AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod;
    // The switch writes the user settings into this folder, so it is pointed at a scratch
    // directory before anything is edited.
    hub->VersionFolder = tarvo::test::ScratchDir("geolinemode");
    // Neither of the values the switch writes. The box shows unticked for 2, ticking gives 0, and
    // unticking gives 1 rather than the old 2.
    AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod = 2;
    Blocks::ChartSettingsPPGData_Geo2D& d = Build();
    EXPECT_FALSE(d.UseLinePrimitives);
    d.UseLinePrimitives = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod, 0);
    EXPECT_EQ(hub->UserSettings.LineMode, 0);
    // Read right after the frame, so the settings must be on disk by the time the events function
    // returns.
    std::ifstream file(hub->VersionFolder / "TVO_User.settings");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"LineMode\":0"), std::string::npos) << text.str();
    d.UseLinePrimitives = false;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    EXPECT_EQ(AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod, 1);
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_Geo2D(page));
    AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod = before;
}

} // namespace
} // namespace pages_test
