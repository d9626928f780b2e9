// The card of a summary pane: up to three lines (title, value, subtitle)
// centred one above the other, each with its own style, the middle one
// optionally a formula shown through a number format code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneCard.h"
#include "data/records/TextFormatD.h"
#include "formula/parse/Coordinate.h"

// The measured form of one line at a drawing scale.
struct FontMetrics {
    FontMetrics(const std::string& text, int unused, float size, bool bold, bool italic, float scale);

    int32_t FontIndex = 0;
    float FontScale = 1.0f;
    float Ascent = 0.0f;
    float Height = 0.0f;
    float Descent = 0.0f;
    float Gap = 0.0f;
    float Width = 0.0f;
    float LineWeight = 0.0f;
};

class SummaryCard : public virtual DPaneCard {
public:
    explicit SummaryCard(DPaneNode& pane);

    void SyncCard(DPaneNode& pane) override;
    void DrawCard(const ImRect& pane, float scale) override;
    // Turns the value line into its shown form; false when there is nothing
    // to evaluate or the formula fails (the line then shows the formula).
    bool ApplyFormula(const std::string& formatCode);
    void Clear();
    // Whether the value line's formula reads a cell or sheet of `changed`:
    // the card then shows a stale value until it is synchronised again.
    bool Reads(const std::vector<Blocks::Coordinate>& changed) const;

    // Where each non-empty line's text box is placed in `pane` at `scale`,
    // as DrawCard draws it (empty boxes for empty lines).
    std::vector<ImRect> LineBoxes(const ImRect& pane, float scale) const;

    bool Ready = false;
    std::vector<std::string> Lines = std::vector<std::string>(3);
    std::vector<TextFormatD> Formats = std::vector<TextFormatD>(3);
    char Delimiter = 0x13;
    // The sheet-qualified references of the value line's formula, as the
    // last synchronisation read them.
    std::vector<Blocks::Coordinate> Sources;
};
