// Test helper: the vertices and triangles one drawing call appends to the
// current window's draw list, with queries on positions and alphas.
#pragma once

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace tarvo::test {

struct Drawn {
    std::vector<ImDrawVert> v;     // appended vertices in order
    std::vector<unsigned> idx;     // appended indexes, relative to v

    static int Alpha(const ImDrawVert& x) { return int(x.col >> 24); }
    glm::vec2 P(size_t i) const { return {v[i].pos.x, v[i].pos.y}; }
    size_t Triangles() const { return idx.size() / 3; }

    // Bounds of the vertices whose alpha is above minAlpha (-1 takes all).
    ImRect Bounds(int minAlpha = 0) const
    {
        ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const ImDrawVert& x : v)
            if (Alpha(x) > minAlpha)
                r.Add(x.pos);
        return r;
    }
    bool HasVertexNear(glm::vec2 p, float tol = 0.01f) const
    {
        for (const ImDrawVert& x : v)
            if (std::abs(x.pos.x - p.x) <= tol && std::abs(x.pos.y - p.y) <= tol)
                return true;
        return false;
    }
    // Total area of the appended triangles whose three vertices are all above minAlpha.
    float SolidArea(int minAlpha = 0) const
    {
        float a = 0.0f;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const ImDrawVert &p = v[idx[t]], &q = v[idx[t + 1]], &r = v[idx[t + 2]];
            if (Alpha(p) <= minAlpha || Alpha(q) <= minAlpha || Alpha(r) <= minAlpha)
                continue;
            a += std::abs((q.pos.x - p.pos.x) * (r.pos.y - p.pos.y) - (r.pos.x - p.pos.x) * (q.pos.y - p.pos.y)) / 2;
        }
        return a;
    }
};

// Exact vertex positions are easier to check without ImGui's anti-aliasing fringes.
inline void NoAntiAliasing()
{
    ImGui::GetStyle().AntiAliasedFill = false;
    ImGui::GetStyle().AntiAliasedLines = false;
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
}

// Runs draw inside an open ImGui window and returns what it appended.
inline Drawn Capture(const std::function<void()>& draw)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int v0 = dl->VtxBuffer.Size, i0 = dl->IdxBuffer.Size;
    const unsigned base = dl->_VtxCurrentIdx;
    draw();
    Drawn d;
    d.v.assign(dl->VtxBuffer.Data + v0, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    for (int i = i0; i < dl->IdxBuffer.Size; ++i)
        d.idx.push_back(unsigned(dl->IdxBuffer[i]) - base);
    return d;
}

} // namespace tarvo::test
