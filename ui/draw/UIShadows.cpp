// Drop shadows from the vertex primitives.
#include "ui/draw/UIShadows.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/vec2.hpp>

#include "ui/context/UIColor.h"
#include "ui/draw/UIPrimitives.h"

namespace UILib {

namespace {

constexpr double kPi = std::numbers::pi;

// With y pointing down, growing angles run clockwise on screen: 0 is right, a quarter turn is
// down.
glm::vec2 OnCircle(glm::vec2 c, float r, double a)
{
    return {c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))};
}

} // namespace

void UIDropShadow(const ImRect& box, float w, float alpha, int segments, unsigned color, float dx, float dy)
{
    const int col = static_cast<int>(color);
    const glm::vec2 tl(box.Min.x + 2 * dx, box.Min.y + 2 * dy);
    const glm::vec2 br((box.Max.x - 2 * dx) + 2 * dx, (box.Max.y - 2 * dy) + 2 * dy);
    const glm::vec2 tr(br.x, tl.y), bl(tl.x, br.y);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), ClWithAlpha(color, alpha));
    // a-b is a side of the box and keeps the full alpha; the opposite edge, moved by out, fades to
    // 0.
    auto band = [&](glm::vec2 a, glm::vec2 b, glm::vec2 out) {
        UIAddQuadPrim(a, b, b + out, a + out, col, col, col, col, alpha, alpha, 0.0f, 0.0f);
    };
    band(tl, tr, {0, -w});
    band(br, bl, {0, w});
    band(tl, bl, {-w, 0});
    band(br, tr, {w, 0});
    if (segments < 0)
        return;
    // Without segments the step stays 0, which avoids the division, and each fan shrinks to one
    // triangle of no area.
    const double step = segments > 0 ? (kPi / 2) / segments : 0.0;
    auto fan = [&](glm::vec2 c, double from, float centreAlpha, bool startAtLast) {
        // Normally the first triangle is empty because prev equals the first arc point. With
        // startAtLast it spans the chord of the whole quarter, and the following triangles lie
        // over it.
        glm::vec2 prev = OnCircle(c, w, startAtLast ? from + segments * step : from);
        for (int k = 0; k <= segments; ++k) {
            const glm::vec2 p = OnCircle(c, w, from + k * step);
            UIAddTriPrim(c, p, prev, col, col, col, centreAlpha, 0.0f, 0.0f);
            prev = p;
        }
    };
    // Each fan covers the quarter that points away from its corner: for the top left that is from
    // pi (left) to 3 * pi / 2 (up), between the left and top bands.
    fan(tl, kPi, alpha, false);
    // Starting from the arc's far end covers the corner's inner part twice, hence half alpha.
    fan(br, 0.0, alpha / 2, true);
    fan(bl, kPi / 2, alpha, false);
    fan(tr, 3 * kPi / 2, alpha, false);
}

void UIDropShadow(const ImRect& box, float w, float alpha, int rings, int segments, unsigned color, float dx, float dy)
{
    // Later steps rely on at least one ring and one outline point: radius[0], cur[0] and
    // outline.front() would otherwise not exist.
    if (rings < 1 || segments < 0)
        return;
    const int col = static_cast<int>(color);
    const glm::vec2 mn(box.Min.x + dx, box.Min.y + dy), mx(box.Max.x + dx, box.Max.y + dy);
    // The centres lie w inside the moved box, so the innermost ring, of radius w, touches its
    // sides. Centres and start angles go clockwise from the top left, which keeps the outline from
    // crossing itself.
    const glm::vec2 centres[4] = {{mn.x + w, mn.y + w}, {mx.x - w, mn.y + w}, {mx.x - w, mx.y - w}, {mn.x + w, mx.y - w}};
    const double firstAngle[4] = {-kPi, -kPi / 2, 0.0, kPi / 2};
    const double step = segments > 0 ? (kPi / 2) / segments : 0.0;

    std::vector<float> radius(rings), ringAlpha(rings);
    for (int j = 0; j < rings; ++j) {
        radius[j] = w + j * w / rings;
        // Alpha falls evenly to 0 at the last ring: four rings with w 8 and alpha 0.6 get radii 8,
        // 10, 12, 14 and alphas 0.6, 0.4, 0.2, 0. The test for j == 0 avoids 0 / 0 when there is a
        // single ring.
        ringAlpha[j] = j == 0 ? alpha : alpha - j * alpha / (rings - 1);
    }
    // Ring points at the previous angle, at the present one and at the very first, which is kept
    // to close the loop.
    std::vector<glm::vec2> prev(rings), cur(rings), first(rings);
    std::vector<ImVec2> outline;
    outline.reserve(4 * (segments + 1) + 1);
    // Joins two neighbouring angles with one quad between each pair of rings. A single ring has no
    // pairs and draws no bands.
    auto bands = [&](const std::vector<glm::vec2>& now, const std::vector<glm::vec2>& before) {
        for (int j = 0; j + 1 < rings; ++j)
            UIAddQuadPrim(now[j + 1], before[j + 1], before[j], now[j], col, col, col, col, ringAlpha[j + 1],
                          ringAlpha[j + 1], ringAlpha[j], ringAlpha[j]);
    };
    bool any = false;
    for (int corner = 0; corner < 4; ++corner) {
        for (int k = 0; k <= segments; ++k) {
            const double a = firstAngle[corner] + k * step;
            for (int j = 0; j < rings; ++j)
                cur[j] = OnCircle(centres[corner], radius[j], a);
            // The first angle has nothing to connect to. From then on the step from one corner's
            // last angle to the next corner's first draws the bands along the straight side
            // between them.
            if (any)
                bands(cur, prev);
            else
                first = cur;
            any = true;
            outline.emplace_back(cur[0].x, cur[0].y);
            // The present points become the previous ones without copying; the old buffer in cur
            // is overwritten at the next angle.
            prev.swap(cur);
        }
    }
    // Closes the loop from the last angle back to the first, which forms the bands of the left
    // side.
    bands(first, prev);
    outline.push_back(outline.front());
    // The innermost ring's outline is filled at the full alpha, so the fill meets the bands at the
    // same strength.
    ImGui::GetWindowDrawList()->AddConvexPolyFilled(outline.data(), static_cast<int>(outline.size()),
                                                    ClWithAlpha(color, alpha));
}

} // namespace UILib
