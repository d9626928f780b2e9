// The drawer of a pie or doughnut chart: fits the pie with its leader lines
// and outside labels into the pane, draws one polygon per slice with gaps
// between them, pushes highlighted slices out, draws the leader lines with
// a dot on the rim and an elbow, and the slice labels beside the elbows. A
// reveal animation sweeps the pie clockwise from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/pie/CLO_Pie.h"

class CDR_Pie : public virtual CDR_Base {
public:
    CDR_Pie(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
            float& height);
    ~CDR_Pie() override;

    // One slice as laid out in the last frame (content space; angles from
    // the top, clockwise).
    struct PlacedSlice {
        double A0 = 0.0;
        double A1 = 0.0;
        double Mid = 0.0;
        int Color = 0;
        // 0, or 1 and 2 for the two highlights.
        int Highlight = 0;
        glm::vec2 Offset{0.0f, 0.0f};
        double Spread = 0.0;
        float Ramp = 0.0f;
    };

    void DrawPane() override;
    void DrawPieChart2D();
    void DrawPieSlice2D(glm::vec2 centre, double apexOffset, double innerRadius, double outerRadius, double a0,
                        double a1, double mid, int colour, int highlight, glm::vec2 offset);
    // Draws one leader line and gives its end, the label anchor (content space).
    glm::vec2 Draw2DLine(glm::vec2 centre, double r0, double r1, double mid, glm::vec2 offset, double spread,
                         float ramp);
    void DrawDot(glm::vec2 centre, double r, double mid, glm::vec2 offset, double spread);
    // The measured label: width plus the horizontal label shift, and height.
    glm::vec2 GetTrackTextDim(const std::string& label, const std::string& value, const float& fraction, int index);
    void DrawPieText2D(glm::vec2 centre, const std::string& label, const std::string& value, const float& fraction,
                       glm::vec2 anchor);

    // The percentage text of a fraction, two decimals at most.
    static std::string PercentText(float fraction);
    // The angle swept so far of a pie revealed to r (0 to 1).
    static double RevealSweep(const std::vector<float>& fractions, int count, float r, bool smooth);

    CLO_Pie* PieLayout = nullptr;
    int32_t SliceCount = 0;
    float GapFactor = 0.02f;
    float ExplodeFactor = 0.12f;
    float DrawScale = 1.0f;
    DataLabelsData LabelScratch;

    // The last frame's layout, for the chart pages and the tests.
    glm::vec2 Centre{0.0f, 0.0f};
    double OuterRadius = 0.0;
    double LeaderRadius = 0.0;
    double HoleRadius = 0.0;
    double ApexOffset = 0.0;
    double Sweep = 0.0;
    std::vector<PlacedSlice> Slices;
    // Slices drawn whole or in part, leader anchors (content space) and
    // label corners (window space) in drawing order.
    int32_t SlicesDrawn = 0;
    int32_t LeadersDrawn = 0;
    int32_t DotsDrawn = 0;
    std::vector<glm::vec2> Anchors;
    std::vector<glm::vec2> LabelCorners;
    std::vector<glm::vec2> LabelSizes;
    std::vector<std::string> LabelPrimary;

private:
    // The label's text of one kind: 1 label, 2 value, 3 percentage.
    std::string TrackText(int kind, const std::string& label, const std::string& value, float fraction) const;
    std::string ValueFormat;
};
