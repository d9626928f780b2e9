// One pane of a dashboard as it is saved: its name, size expressions, type,
// shown sheet, colours, card texts and content stream, with its byte-stream form.
#pragma once

#include <cstdint>
#include <string>

#include "data/values/ByteStream.h"

class DPaneBase {
public:
    DPaneBase() = default;
    DPaneBase(std::string name, std::string widthExp, std::string heightExp, std::string split, int32_t parent);
    virtual ~DPaneBase() = default;
    // Copies own an independent copy of the content stream.
    DPaneBase(const DPaneBase& other);
    DPaneBase& operator=(const DPaneBase& other);
    DPaneBase(DPaneBase&&) noexcept = default;
    DPaneBase& operator=(DPaneBase&&) noexcept = default;

    // The 21 records, in field order.
    ByteStream ToByteStream() const;
    // Keys that are missing or hold another record type leave their fields.
    void FromByteStream(const ByteStream& stream);
    // One field list for both forms (StreamOut, StreamIn).
    template <class IO> void serialize(IO& io);

    std::string Name;
    // "*", a number of pixels, a number and "%", or "-" and a number of pixels.
    std::string WidthExp;
    std::string HeightExp;
    // "x" lays the children side by side; anything else stacks them.
    std::string Split;
    std::string Mode;
    std::string FloatX;
    std::string FloatY;
    std::string Type;
    std::string Sheet;
    // 0xRRGGBB; negative: the dashboard's colours.
    int32_t Color = -1;
    int32_t FontColor = -1;
    int32_t OutlineColor = -1;
    float OutlineThickness = 0.0f;
    float Pad = 0.0f;
    std::string Html;
    int32_t CrossLinking = 1;
    // Index of the parent in the pane list; -1 for the root.
    int32_t Parent = -1;
    std::string Text;
    std::string Equation;
    std::string Text2;
    ByteStream Stream;

private:
    void CopyFields(const DPaneBase& other);
};
