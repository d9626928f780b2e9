// The measuring font: a TrueType file's metrics read with stb_truetype.
#include "data/looks/FontMeasure.h"

#include <fstream>
#include <iterator>
#include <vector>

// Dear ImGui keeps its own copy of the reader static, so this one is too.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

// The stb_truetype info points into bytes instead of copying them, so both live in one heap object
// and bytes must not change once the font is initialised.
struct FontMeasure::Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    // Font units: ascent above the baseline and ascent minus descent.
    float ascent = 0.0f;
    float height = 1.0f;
    float unitsPerEm = 1.0f;
};

const char* const FontMeasure::kDefaultPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

FontMeasure::FontMeasure() = default;
FontMeasure::~FontMeasure() = default;

// The old face is dropped first and the new one is stored only after every check, so a failed load
// leaves no font, not the former one.
bool FontMeasure::Load(const std::string& path)
{
    face_.reset();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    auto face = std::make_unique<Face>();
    face->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->bytes.size() < 12)
        return false;
    const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset))
        return false;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    // The height divides in every measure below, so a font without a positive one is refused here.
    if (ascent - descent <= 0)
        return false;
    face->ascent = static_cast<float>(ascent);
    // Descent is negative below the baseline: ascent 1900 and descent -500 give a height of 2400.
    face->height = static_cast<float>(ascent - descent);
    const float em = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
    // The scale for an em of one pixel is one over the units per em, so its inverse gives the
    // units back.
    face->unitsPerEm = em > 0.0f ? 1.0f / em : face->height;
    face_ = std::move(face);
    return true;
}

bool FontMeasure::Loaded() const { return face_ != nullptr; }

const FontMeasure& FontMeasure::Default()
{
    // Made once, even when threads race for it, and never destroyed, so it outlives other statics.
    // A failed load is not tried again.
    static const FontMeasure* const font = [] {
        auto* f = new FontMeasure();
        f->Load(kDefaultPath);
        return f;
    }();
    return *font;
}

float FontMeasure::Advance(unsigned code, float size) const
{
    if (!face_)
        return 0.0f;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, static_cast<int>(code), &advance, &bearing);
    // An advance of 1200 units in a height of 2400 is 8 pixels at size 16.
    return static_cast<float>(advance) * size / face_->height;
}

bool FontMeasure::InkBox(unsigned code, float size, float& x0, float& y0, float& x1, float& y1) const
{
    // Glyph 0 stands for a missing character and has no box here, though Advance still gives its
    // width.
    if (!face_ || stbtt_FindGlyphIndex(&face_->info, static_cast<int>(code)) == 0)
        return false;
    int left = 0, bottom = 0, right = 0, top = 0;
    if (!stbtt_GetCodepointBox(&face_->info, static_cast<int>(code), &left, &bottom, &right, &top))
        return false;
    const float k = size / face_->height;
    x0 = static_cast<float>(left) * k;
    x1 = static_cast<float>(right) * k;
    // Font units run up from the baseline and the result runs down from the line's top: with
    // ascent 1900, a top of 1400 and k 0.01, y0 is 5.
    y0 = (face_->ascent - static_cast<float>(top)) * k;
    y1 = (face_->ascent - static_cast<float>(bottom)) * k;
    return true;
}

float FontMeasure::Ascent(float size) const { return face_ ? size * face_->ascent / face_->height : 0.0f; }

float FontMeasure::EmSize(float size) const { return face_ ? size * face_->unitsPerEm / face_->height : size; }
