// Where a Venn diagram puts its circles, its set labels and its region
// numbers, the same wherever the diagram is drawn: circles whose areas and
// overlaps follow the regions' counts, laid out in the diagram's own units,
// and each text as a point of the diagram plus shares of the text's size.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// The constants of the circles' geometry.
struct VennTolerances {
    double epsilon = 1e-10;
    float minArea = 1e-5f;
    float areaNorm = 1.5e-5f;
};

// The area two circles share when their centres are d apart.
float VennSharedArea(float r1, float r2, float d, double epsilon);
// Brent's root search for the centre distance whose shared area is target,
// over r1 - r2 to r1 + r2; 0 when the ends do not bracket it.
float VennBrent(float r1, float r2, float target, float xtol, float rtol, int maxIter, double epsilon);
// The centre distance for a wanted shared area (never negative): circles
// apart when they share nothing, one inside the other (by correction past
// touching) when the smaller is all shared.
float VennCentreDistance(float r1, float r2, float target, float correction, double epsilon);
// The centres shifted by their area-weighted mean x (both coordinates).
std::vector<glm::vec2> VennCentreOfMass(std::vector<glm::vec2> centres, const std::vector<float>& radii,
                                        double epsilon);
// Distances [0-1, 1-2, 2-0] that cannot form a triangle are shortened until
// they can: a distance above the sum of the other two becomes the larger of
// them plus 0.8 times the smaller, pair by pair.
void VennFitTriangle(float (&distances)[3]);
// Three centres from the distances [0-1, 1-2, 2-0]: the first two on a row,
// the third below them, or the first two moved to its row when flipped.
std::vector<glm::vec2> VennTriangleCentres(std::vector<float> distances, bool flip);
// The crossing points of two circles; false when they do not cross.
bool VennCrossingPoints(glm::vec2 p0, float r0, glm::vec2 p1, float r1, double epsilon, glm::vec2& a, glm::vec2& b);

// The circles of a diagram. counts are the regions in their drawn places:
// two sets [A only, B only, both], three sets [A, B, C only, A and B, B and
// C, A and C only, all three]. areas: two sets [circle 0, circle 1, shared];
// three [circles 0 to 2, pairs 0-1, 1-2, 2-0 (each with the triple part),
// triple].
struct VennCircles {
    std::vector<float> areas;
    std::vector<glm::vec2> centres;
    std::vector<float> radii;
};
// radiusScale grows every area; flip3 puts the third circle on the other
// side of the first two; flipLone puts the circle that touches no other on
// the left of the pair.
VennCircles VennTwoCircles(const std::vector<int32_t>& counts, float radiusScale, const VennTolerances& tolerances);
VennCircles VennThreeCircles(const std::vector<int32_t>& counts, float radiusScale, bool flip3, bool flipLone,
                             const VennTolerances& tolerances);

// One text of the diagram: a region's number (position 0 to 6) or the label
// of a set (circle 0 to 2). Its top-left corner is the diagram point at,
// carried to where the diagram is drawn, plus shares times the text's size.
struct VennText {
    int position = -1;
    int circle = -1;
    glm::vec2 at{0.0f, 0.0f};
    glm::vec2 shares{-0.5f, -0.5f};
};
// The texts of a diagram over its circles, in drawing order: set labels
// above two circles (or outside the corners of a triangle of three, or above
// a row of three), the numbers inside their regions; labelShift takes the
// labels further out, flip3 mirrors a triangle.
std::vector<VennText> VennTexts(const VennCircles& circles, const std::vector<int32_t>& counts, float labelShift,
                                bool flip3, double epsilon);

// The rows in the set of circle i: the counts of the places inside it.
int32_t VennSetTotal(const std::vector<int32_t>& counts, int circle);

// The region order of a rotation of the diagram: place i shows region
// order[i]. A three-set diagram with one or two pairs sharing rows mirrors
// about them (flipLone set when the lone circle moves to the other side); a
// rotation the diagram does not know gives back 0.
std::vector<int32_t> VennRegionOrder(const std::vector<int32_t>& regions, int& rotateIndex, bool& flipLone);
