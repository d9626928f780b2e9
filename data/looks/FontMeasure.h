// The font every chart text is measured with where no renderer runs.
#pragma once

#include <memory>
#include <string>

// The measuring font: a TrueType file's glyph boxes and advances, read with
// no renderer. A size is the font's pixel height (ascent to descent). Every
// text the data server lays out for the page (a cloud's words, a pie's
// labels, an axis' tick labels, the em of each font it sends) is measured
// with it, as the window measures them with its own fonts.
class FontMeasure {
public:
    // Debian's Open Sans Regular, the face the program draws its texts in.
    static const char* const kDefaultPath;

    FontMeasure();
    ~FontMeasure();
    // False (and nothing loaded) when the file is missing or no font.
    bool Load(const std::string& path);
    bool Loaded() const;
    // The one font of the default path, loaded on first use.
    static const FontMeasure& Default();

    // Per glyph of code at a size: its advance and ink box from the pen (y
    // from the top of the line, down); false when the font has no ink for it.
    float Advance(unsigned code, float size) const;
    bool InkBox(unsigned code, float size, float& x0, float& y0, float& x1, float& y1) const;
    // The size of an em at a size: what a browser's font size is.
    float EmSize(float size) const;
    // From the top of the line to the baseline at a size.
    float Ascent(float size) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
};
