// The drawer of a Venn chart: turns the layout's region counts into circles
// whose areas and overlaps follow the counts, fits them into the pane with
// room for the set labels, paints them and writes the set labels and the
// count of every region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/base/CDR_Base.h"
#include "charts/venn/CLO_Venn.h"
#include "data/looks/VennPlacement.h"

class CDR_Venn : public virtual CDR_Base {
public:
    CDR_Venn(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
             float& height);
    ~CDR_Venn() override;

    void Init() override { CDR_Base::Init(); }
    void DrawPane() override;
    void DrawVenn();

    // ---- Circle geometry (content units of any scale) ----

    // Circles of a two-set diagram: areas [circle 0, circle 1, overlap].
    void ComputeVenn2(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii);
    // Circles of a three-set diagram: areas [circles 0 to 2, pairs 0-1,
    // 1-2, 2-0 (each with the triple part), triple].
    void ComputeVenn3(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii);
    // The area two circles share when their centres are d apart.
    float FindIntersectionArea(const float& r1, const float& r2, const float& d);
    // Brent's root search for the centre distance whose shared area is
    // target, over r1 - r2 to r1 + r2; 0 when the ends do not bracket it.
    float brentq(const float& r1, const float& r2, const float& target, float xtol, float rtol, int maxIter);
    // The centre distance for a wanted shared area (never negative).
    float CenterDistance(float r1, float r2, const float& target, float correction);
    // The centres shifted by their area-weighted mean x (both coordinates).
    std::vector<glm::vec2> CenterOfMass(std::vector<glm::vec2> centres, std::vector<float> radii);
    // Distances [0-1, 1-2, 2-0] that cannot form a triangle are shortened
    // until they can: a distance above the sum of the other two becomes the
    // larger of them plus 0.8 times the smaller, pair by pair.
    static void FitTriangle(float (&distances)[3]);
    // Three centres from the distances [0-1, 1-2, 2-0].
    std::vector<glm::vec2> GenericVenn3Positioning(std::vector<float> distances);
    // The two crossing points of the first two circles; both (0, 0) when
    // they do not cross.
    std::vector<glm::vec2> CircleIntersection(std::vector<glm::vec2> centres, std::vector<float> radii);

    // ---- Labels (global pixels) ----

    // The count shown at position i, and the name of the set in circle i.
    int32_t VD(int i) const;
    std::string VL(int i) const;
    // The counts in their drawn positions.
    std::vector<int32_t> Counts() const;

    // One text of the last frame: a region number (Position 0 to 6) or a set
    // label (Circle 0 to 2), with its top-left corner and size in pixels.
    struct PlacedLabel {
        std::string Text;
        int Position = -1;
        int Circle = -1;
        glm::vec2 TopLeft{0.0f, 0.0f};
        glm::vec2 Size{0.0f, 0.0f};
    };
    std::vector<PlacedLabel> PlacedLabels;

    CLO_Venn* VennLayout = nullptr;
    float DrawScale = 1.0f;
    std::vector<glm::vec2> Centers;
    std::vector<float> Radii;
    std::vector<float> Areas;
    double Epsilon = 1e-10;
    float MinArea = 1e-5f;
    float AreaNorm = 1.5e-5f;

private:
    VennTolerances Tolerances() const;
    // Draws the texts of the diagram, each at its diagram point carried from
    // the diagram's box (from sourceMin, span wide and high) to fitted.
    void PlaceTexts(const std::vector<VennText>& texts, glm::vec2 sourceMin, glm::vec2 span, const ImRect& fitted);
    // Draws the number of position i with its top-left corner at pos.
    void DrawRegionNumber(int position, glm::vec2 pos);
    glm::vec2 RegionNumberSize(int position);
    // Measures the set label of circle i into SetLabel (its size in pixels).
    glm::vec2 MeasureSetLabel(int circle);
    void DrawSetLabel(int circle, glm::vec2 pos);
    // The set total of circle i over the diagram's positions.
    int32_t SetTotal(int circle) const;
    std::string SetLabelText(int kind, int circle) const;

    DataLabelsData SetLabel;
    std::string SetLabelPrimary;
};
