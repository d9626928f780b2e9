// Small numeric helpers: axis tick positions, even splits, line and segment
// intersections, shaping curves, the local date as text and vector texts.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace MLib {

// "Nice" tick positions for an axis from vmin to vmax with about n intervals,
// ascending. They start at the grid point at or below vmin and usually reach
// one step past vmax. An empty range gives {vmin, vmax}; so do non-finite
// limits, and so does a request for more than about a million ticks. n below
// 1 counts as 1 and reversed limits are swapped.
std::vector<double> MGetTickLocations(int n, double vmin, double vmax);

// count + 1 values a + i * (b - a) / count; a negative count gives none and a
// count of 0 gives {a}.
std::vector<double> MSplitRange(int count, double a, double b);

// The unbounded lines through p1, p2 and p3, p4 meet (their determinant is at
// least 1e-5 in magnitude); the point goes to out, which is untouched otherwise.
bool MLineIntersect(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, const glm::vec2& p4,
                    glm::vec2& out);
// The segments p1-p2 and p3-p4 meet, ends included; parallel segments never do.
bool MLineSegIntersect(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, const glm::vec2& p4,
                       glm::vec2& out);

// x / (|x| + 1).
float MSigmoid(float x);
// Slow start, steep end: about 0 at x = 0, exactly 1 at x = 1.
float MSharpRamp(float x);
// asin(x) / (pi / 2), for x in [-1, 1].
float MSharpBlend(float x);

// Today's local date as month, day and four-digit year joined by sep (taken
// as plain text, '%' included).
std::string CurrentDate(std::string sep);
// The same followed by " HH:MM AM|PM" (24-hour clock). A text that would
// not fit 80 bytes gives "".
std::string CurrentDateTime(std::string sep);

// "{ (x,y), (x,y) }", components with 6 significant digits.
std::string GLMVectorToString(const std::vector<glm::vec2>& list);
std::string GLMVectorToString(const std::vector<glm::vec3>& list);

// The pieces of the tick search, usable on their own.
namespace Impl {
// scale = 10^floor(log10(range / n)); offset = a power of ten near the middle
// of the range when the range is narrow for its distance from zero, else 0.
void ScaleRange(double vmin, double vmax, int n, double& scale, double& offset);
// value lies within the tick tolerance of target for a candidate step.
bool CloseTo(double value, double target, double offset, double step);
// The fallback interval for a range split into about n parts.
double GetInterval(double range, int n);
} // namespace Impl

} // namespace MLib

#include "core/basics/VectorTools.h"
