// Colours of the UI: packed 0xRRGGBB integers with a separate alpha from 0 to
// 1, and their conversions to ImGui's 0xAABBGGRR, float vectors, hexadecimal
// text, HSV and CIE L*a*b*, plus blending along colour and value ramps.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "data/colours/ColorSpaceLab.h"

namespace UILib {

// The packing and L*a*b* forms live below the UI, where the records and the
// data server share them.
using ColorSpace::ClToLab;
using ColorSpace::HexToRGBVec;
using ColorSpace::IntToRGB;
using ColorSpace::LabtoInt;
using ColorSpace::RGBtoInt;

// To ImGui colours; bits above 0xFFFFFF are ignored.
unsigned Cl(unsigned color);                       // opaque
unsigned ClWithAlpha(unsigned color, float alpha); // alpha 0 to 1, rounded to a byte
unsigned ClearCl(unsigned color);                  // fully transparent

// Unpacking (and IntToRGB, HexToRGBVec in data/colours/ColorSpaceLab.h).
void IntToVec4(unsigned color, glm::vec4& out);    // components 0 to 1, alpha 1

// "RRGGBB" in upper case without prefix.
std::string IntToHexColor(unsigned color);
// Hexadecimal text (optional "0x") up to the first non-digit; 0 when there is none.
int HexToInt(const std::string& text);

// HSV with all three components 0 to 1.
void IntToHSV(unsigned color, float& h, float& s, float& v);
void HexToHSV(const std::string& text, float& h, float& s, float& v);
int HVStoInt(float& h, float& s, float& v);


// Colour or value at position t (0 to 1) of a ramp of equally spaced stops.
int UIGetBlendClr(const std::vector<int>& stops, float t);
float UIGetBlendVal(const std::vector<float>& stops, float t);

} // namespace UILib
