// Points and rectangles of the UI: hit tests, global/local conversions,
// fitting and scaling of boxes, rotations and debug prints.
// Global coordinates are UI pixels of the whole window (origin top-left, y
// down); local coordinates are relative to the current ImGui window. A
// rectangle contains p when min <= p < max on both axes.
#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Position of the current ImGui window; (0, 0) when there is none.
glm::vec2 UIWindowPos();

// Point tests.
bool VecInBB(const glm::vec2& p, const ImRect& r);
bool VecInBBClip(const glm::vec2& p, const ImRect& r);
bool VecIsClipped(const glm::vec2& p);
bool VecInTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c);
bool VecInQuad(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);
// Inside the band of half-width w around the segment a-b; false for a zero-length segment.
bool VecInLine(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, float w);
// r with its left and right sides pointed outwards (positive) or notched inwards (negative).
bool VecInChevron(glm::vec2 p, ImRect r, float left, float right);

// Conversions between local and global coordinates.
glm::vec2 VecToGlobal(const glm::vec2& p);
glm::vec2 VecToLocal(const glm::vec2& p);
ImRect BBToGlobal(const ImRect& r);
ImRect BBToLocal(const ImRect& r);
// y minus the window's y position.
float YToGlobal(float y);
ImRect GetBB(float x, float y, float w, float h);
ImRect GetGlobalBB(float x, float y, float w, float h);
ImRect GetGlobalFromP(float x0, float y0, float x1, float y1);
// Rectangle of size w x h centred on the local point (x, y), in global coordinates.
ImRect GetCenteredBB(float x, float y, float w, float h);
ImRect VecBB(const glm::vec2& a, const glm::vec2& b);
ImVec2 Pos(float x, float y, ImVec2 p);
// Texture coordinates of a pixel rectangle of an image of the given size.
ImRect GetUV(float x, float y, float w, float h, glm::vec2 size);

// Rectangle operations.
void CollateBB(ImRect& r);
// r with every coordinate finite: along an axis with an end that is not
// (NaN or infinite), the extent is empty at the other end (or at 0), so a
// box of NaN or infinite size is an empty box. Coordinates are then held within
// kUIFarthest of the origin, far past any window, so that no size or centre
// of the box overflows to infinity either.
constexpr float kUIFarthest = 1.0e7f;
ImRect UIFiniteBB(const ImRect& r);
// v as an index from 0 to count: NaN and anything below 0 give 0, anything
// from count up gives count.
int UIIndexIn(float v, int count);
// Every edge moves out by (s - 1) times the extent: the extent becomes (2s - 1) times as large.
void ScaleBB(ImRect& r, float s);
ImRect FitBoxinBB(const ImRect& box, const ImRect& bounds);
void FitBBinBB(ImRect& box, const ImRect& bounds);
// Mode 0 keeps r's height and fits the width to a's aspect; other modes keep the width.
ImRect RectFromAspect(int mode, ImRect a, ImRect r);
ImRect UIGetUniformFitBB(const ImRect& r, float w, float h);
float RescaleToFit(float& w, float& h, float maxW, float maxH);
ImRect RescaleToFitBox(const ImRect& box, const ImRect& bounds, float& scale);
ImRect GetBoundingBB(const ImRect& r, glm::vec2 c, float angle);
ImRect GetArcBoundingBB(glm::vec2 c, float radius, double a0, double a1);

// Vectors.
glm::vec2 UIRotate(const glm::vec2& v, double angle);
glm::vec2 UIRotate(const glm::vec2& v, float cosine, float sine);
glm::vec2 UIRotate(const glm::vec2& v, glm::vec2 c, double angle);
float UIGetVectorAngle(const glm::vec2& a, const glm::vec2& b);
// Angle from the +x axis in [0, 2*pi).
double UIGetAngle(glm::vec2 v);
glm::vec2 UIGetNormal(glm::vec2 v);
double UICrossProduct(glm::vec2 a, glm::vec2 b);
// True with out = the intersection when the segments meet; parallel segments give false.
bool UILineSegIntersect(glm::vec2 p1, glm::vec2 p2, glm::vec2 q1, glm::vec2 q2, glm::vec2& out);

// Corner masks of rounded rectangles: bit 0 top-left, 1 top-right, 2
// bottom-left, 3 bottom-right. The string form is up to four '0'/'1'
// characters read as a binary number, first character the highest bit.
int UICornerMaskFromString(const std::string& corners);
// The one translation of a corner mask to ImGui's flags; 0 rounds no corner.
ImDrawFlags UICornerFlags(int mask);

// Developer traces of a point and a box. Every call is an entry of its own,
// so newline, which once let a box share its line, changes nothing.
void LogPos(std::string label, glm::vec2 p);
void LogBB(ImRect r, bool newline);

} // namespace UILib
