// Cubic Bezier evaluation and fitting in single precision.
#include "core/basics/Beziers.h"

#include <glm/geometric.hpp>

namespace {

constexpr int kFitTrials = 15;
constexpr float kStartCost = 100000.0f;

float PolygonLength(const std::vector<glm::vec3>& p)
{
    return glm::length(p[1] - p[0]) + glm::length(p[2] - p[1]) + glm::length(p[3] - p[2]);
}

// Grid parameter i of a fit pass that starts at `from`: i / 14 * 0.3 + from.
float FitParameter(int i, float from)
{
    return static_cast<float>(i) / static_cast<float>(kFitTrials - 1) * 0.3f + from;
}

// The grid parameter from `from` whose curve has the shortest control
// polygon; a cost must be strictly smaller to win, so NaN never does and of
// equal costs the first stands. Without a winner the answer is `start`.
template <typename CurveAt>
float BestParameter(float from, float start, float& bestCost, CurveAt curveAt)
{
    float best = start;
    bestCost = kStartCost;
    for (int i = 0; i < kFitTrials; ++i) {
        float t = FitParameter(i, from);
        float cost = PolygonLength(curveAt(t));
        if (cost < bestCost) {
            bestCost = cost;
            best = t;
        }
    }
    return best;
}

} // namespace

glm::vec3 GetBezierPoint(const std::vector<glm::vec3>& points, float t)
{
    if (points.size() < 4)
        return glm::vec3(0.0f);
    if (t < 0)
        return points[0];
    if (t > 1)
        t = 1;
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * t * u * u;
    const float w2 = 3.0f * t * t * u;
    const float w3 = t * t * t;
    return w0 * points[0] + w1 * points[1] + w2 * points[2] + w3 * points[3];
}

std::vector<glm::vec3> InverseBezierWithT(std::vector<glm::vec3>& points, float t1, float t2)
{
    if (points.size() < 4)
        return {};
    const glm::vec3& q0 = points[0];
    const glm::vec3& q1 = points[1];
    const glm::vec3& q2 = points[2];
    const glm::vec3& q3 = points[3];

    const float u1 = 1.0f - t1, u2 = 1.0f - t2;
    const float a1 = u1 * u1 * u1, b1 = 3.0f * t1 * u1 * u1, c1 = 3.0f * t1 * t1 * u1, d1 = t1 * t1 * t1;
    const float b2 = 3.0f * t2 * u2 * u2;
    // Each condition divided by its b weight, in the simplified ratios.
    const float ab1 = u1 / (3.0f * t1), ab2 = u2 / (3.0f * t2);
    const float cb1 = t1 / u1, cb2 = t2 / u2;
    const float db1 = t1 * t1 / (3.0f * u1 * u1), db2 = t2 * t2 / (3.0f * u2 * u2);

    const glm::vec3 p2 = (q1 / b1 - q2 / b2 - q0 * (ab1 - ab2) - q3 * (db1 - db2)) / (cb1 - cb2);
    const glm::vec3 p1 = (q1 - a1 * q0 - c1 * p2 - d1 * q3) / b1;
    return {q0, p1, p2, q3};
}

std::vector<glm::vec3> BezierFitMinimized(std::vector<glm::vec3>& points, float& ratio, float& second)
{
    if (points.size() < 4) {
        ratio = 0;
        return {};
    }
    float cost = 0;
    const float t1 = BestParameter(0.1f, 0.3f, cost, [&](float t) { return InverseBezierWithT(points, t, 0.7f); });
    const float t2 = BestParameter(0.6f, 0.6f, cost, [&](float t) { return InverseBezierWithT(points, t1, t); });
    ratio = cost / glm::length(points[0] - points[3]);
    return InverseBezierWithT(points, t1, t2);
}
