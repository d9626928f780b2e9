// Current and recent colour themes, theme rows and the preset tables.
#include "pages/frame/ThemeRows.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

// The theme waiting to be recorded: SetCurrentTheme fills it with four or six colours and
// SyncRecentTheme takes it on a mouse release. Empty means that nothing waits.
std::vector<int> ThemePresetsPPGData::LastTheme;
std::vector<ThemeSelectionUI> ThemePresetsPPGData::RecentThemes;
int ThemePresetsPPGData::NbRecent = 24;

namespace {

// The list comes in by value, so padding or cutting it leaves the caller's list alone. Four
// colours sized to 6 become {a, b, c, d, -1, -1}, and a -1 draws as an empty place.
std::vector<int> Sized(std::vector<int> colours, size_t n)
{
    colours.resize(n, -1);
    return colours;
}

} // namespace

// ---- Theme rows ---------------------------------------------------------------

ThemeSelectionUI::ThemeSelectionUI(const std::vector<int>& colours)
    : UIFormItem(UILib::UIFormKindCreatorOwned), colors(Sized(colours, 6))
{
    minDim = {150.0f, 16.0f};
    fillWeight = 1.0f;
}

ThemeSelectionUI::ThemeSelectionUI(std::initializer_list<int> colours)
    : ThemeSelectionUI(std::vector<int>(colours))
{
}

// The copy carries clicked and selected along with the colours, which is why SyncTheme clears both
// flags on the rows it copies from the recent list.
ThemeSelectionUI::ThemeSelectionUI(const ThemeSelectionUI& other) = default;
ThemeSelectionUI& ThemeSelectionUI::operator=(const ThemeSelectionUI& other) = default;
ThemeSelectionUI::~ThemeSelectionUI() = default;

void ThemeSelectionUI::ResetDraw() { clicked = false; }

glm::vec2 ThemeSelectionUI::GetAutoDim() { return {150.0f, 16.0f}; }

void ThemeSelectionUI::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    if (colors.size() < 6)
        colors.resize(6, -1);
    const ImRect content = GetContentRect(x, y);
    clicked = false;
    const float n = static_cast<float>(colors.size());
    // The 15 is the sum of the gaps between six chips: four of 2 and one of 7. A content width of
    // 150 gives chips of (150 - 15) / 6 = 22.5.
    const float w = (content.GetWidth() - 15.0f) / n;
    float left = content.Min.x;
    for (size_t i = 0; i < colors.size(); ++i) {
        const ImRect chip = UILib::GetGlobalBB(left, content.Min.y, w, content.GetHeight());
        if (colors[i] == 0xFFFFFF)
            UILib::UIDrawBBOutline(chip, 0xB5B6B7, 1.0f);
        else if (colors[i] >= 0)
            UILib::UIDrawBB(chip, colors[i]);
        left += w + (i == 3 ? 7.0f : 2.0f);
    }
    const ImRect whole = UILib::GetGlobalBB(content.Min.x, content.Min.y, content.GetWidth(), content.GetHeight());
    ImRect frame = whole;
    frame.Expand(2.0f);
    // Only the part of the row inside the current clip rectangle reacts to the mouse, so a row
    // partly scrolled out of view cannot be hovered or pressed where it is hidden.
    ImRect visible = whole;
    if (ImDrawList* list = ImGui::GetWindowDrawList())
        visible.ClipWith(ImRect(list->GetClipRectMin(), list->GetClipRectMax()));
    if (UILib::GetOverState(visible)) {
        UILib::UIDrawBBOutline(frame, 0xBCBCBC, 2.0f);
        if (UILib::DragStart() && !blocked)
            clicked = true;
    } else if (selected) {
        UILib::UIDrawBBOutline(frame, 0xCDCDCD, 2.0f);
    }
}

// ---- The current theme ------------------------------------------------------------

void SendPageMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    // The pipeline manager has precedence; without it the message goes straight to the page
    // manager, and with neither it is dropped.
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", message, arguments);
    else if (PPGManager* manager = PPGM())
        manager->SendPPGMessage(message, arguments);
}

void SetCurrentTheme(std::vector<int> primary, std::vector<int> secondary, float smooth, const std::string& sender)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!hub)
        return;
    bool changed = false;
    // Padding comes before the comparison, so three colours equal a stored theme that ends in -1
    // and do not count as a change.
    primary.resize(4, -1);
    if (primary != hub->ThemeColors) {
        hub->ThemeColors = primary;
        changed = true;
    }
    if (!secondary.empty()) {
        secondary.resize(2, -1);
        if (secondary != hub->ThemeSlots) {
            hub->ThemeSlots = secondary;
            changed = true;
        }
        primary.insert(primary.end(), secondary.begin(), secondary.end());
    }
    if (smooth >= 0.0f && smooth <= 1.0f && smooth != hub->ThemeBlend) {
        hub->ThemeBlend = smooth;
        changed = true;
    }
    if (!changed)
        return;
    // The hub's fields are set by now, so a page that reads them while handling these messages
    // finds the new theme. An empty sender skips the messages, yet the theme is still queued
    // below.
    if (!sender.empty()) {
        SendPageMessage("UpdateColorTheme", {sender});
        SendPageMessage("UpdateSelectedTheme", {sender});
    }
    ThemePresetsPPGData::LastTheme = primary;
}

void SyncRecentTheme()
{
    // While the button is held, a drag may set theme after theme and each replaces the waiting
    // one; the release then records just the last. The context is tested first, so MouseRelease is
    // not called without it.
    std::vector<int>& last = ThemePresetsPPGData::LastTheme;
    if (!UILib::UILibIS || !UILib::MouseRelease() || last.empty())
        return;
    std::vector<ThemeSelectionUI>& recent = ThemePresetsPPGData::RecentThemes;
    // Rows hold six colours; a theme of four is compared as its row.
    const std::vector<int> asRow = Sized(last, 6);
    const bool known = std::any_of(recent.begin(), recent.end(),
                                   [&](const ThemeSelectionUI& row) { return row.colors == asRow; });
    if (!known) {
        // Room is made before the insert, so a list of 24 drops to 23 and ends at 24 again. The
        // test for an empty list ends the loop if NbRecent is 0 or less.
        while (static_cast<int>(recent.size()) >= ThemePresetsPPGData::NbRecent && !recent.empty())
            recent.pop_back();
        recent.insert(recent.begin(), ThemeSelectionUI(last));
    }
    // Sent even when the theme was already known. Clearing the waiting theme afterwards keeps the
    // next mouse release from recording it again.
    SendPageMessage("UpdateRecentThemes", {""});
    last.clear();
}

// ---- Preset tables ---------------------------------------------------------------

namespace {

// Blends each 8-bit channel on its own and rounds it. Mix(0x5694CB, 0x000000, 0.25) takes 86, 148,
// 203 to 64.5, 111, 152.25 and so to 0x416F98. t has to stay in 0..1: beyond it a channel can
// leave 0..255 and spill into its neighbours.
int Mix(int a, int b, float t)
{
    auto ch = [&](int shift) {
        const float va = static_cast<float>((a >> shift) & 0xFF), vb = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<int>(std::lround(va + (vb - va) * t)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// A four-colour ramp from a darker shade of base to a light tint of it.
std::vector<int> Ramp(int base)
{
    return {Mix(base, 0x000000, 0.25f), base, Mix(base, 0xFFFFFF, 0.4f), Mix(base, 0xFFFFFF, 0.75f), -1, -1};
}

std::vector<int> Plain(int c) { return {c, c, c, c, -1, -1}; }

// A gradient of four steps from first to last.
std::vector<int> Gradient(int first, int last)
{
    // Both ends are kept exact and the inner chips sit at one and two thirds: white to 0x08519C
    // gives 0xFFFFFF, 0xADC5DE, 0x5A8BBD, 0x08519C.
    return {first, Mix(first, last, 1.0f / 3), Mix(first, last, 2.0f / 3), last, -1, -1};
}

// Two-ended: from one colour through white to another.
std::vector<int> Diverging(int first, int last) { return {first, Mix(first, 0xFFFFFF, 0.7f), Mix(last, 0xFFFFFF, 0.7f), last, -1, -1}; }

std::vector<std::vector<int>> BasicRows()
{
    const int ramps[] = {0x5694CB, 0xF3B700, 0x3F9F4F, 0xD9534F, 0x8E6CC0, 0x2085A0,
                         0xE07B39, 0x4A6B8A, 0x7A9A2E, 0xC0507A, 0x225EA8, 0x9C6B3C};
    const int plains[] = {0xFFFFFF, 0xD8D8D8, 0xA6A6A6, 0x595959, 0x000000, 0x5694CB,
                          0xF3B700, 0x3F9F4F, 0xD9534F, 0x8E6CC0, 0x2085A0, 0xE07B39};
    std::vector<std::vector<int>> rows;
    // Pass k fills rows 2k (ramp) and 2k + 1 (plain), so rows 0 to 23 alternate and the tail ramps
    // take 24 to 29. The fixed rows below are set by these positions; adding a row earlier would
    // shift what they replace.
    for (int k = 0; k < 12; ++k) {
        rows.push_back(Ramp(ramps[k]));
        rows.push_back(Plain(plains[k]));
    }
    const int tail[] = {0x6A3D9A, 0xB15928, 0x1F78B4, 0x33A02C, 0xE31A1C, 0x009388};
    for (int c : tail)
        rows.push_back(Ramp(c));
    rows[0] = {0x41719C, 0x5694CB, 0x8DB5DB, 0xC4D5EB, -1, -1};
    rows[1] = Plain(0xFFFFFF);
    rows[2] = {0xBC8C00, 0xF3B700, 0xF9CC5E, 0xFFE2BC, -1, -1};
    rows[3] = Plain(0xD8D8D8);
    rows[10] = {0x1B617B, 0x2085A0, 0x46B1D3, 0xAFDEED, 0xDEDEDE, -1};
    rows[22] = {0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9, -1, -1};
    rows[29] = {0x00625E, 0x009388, 0x00C8B2, 0x00FFDB, -1, -1};
    return rows;
}

std::vector<std::vector<int>> BizRows()
{
    std::vector<std::vector<int>> rows = {
        {0x0370C2, 0x013661, 0xA8C3DF, 0xA6A6A6, -1, -1}, {0xF07069, 0xF7B573, 0xA5D2E6, 0x5DA3C6, -1, -1},
        {0x1F3A5F, 0x4D6A8F, 0x9FB3C8, 0xD9D9D9, -1, -1}, {0x2E7D32, 0x81C784, 0xC8E6C9, 0x757575, -1, -1},
        {0x37474F, 0x607D8B, 0xB0BEC5, 0xFF8F00, -1, -1}, {0x5B2C6F, 0x8E44AD, 0xD2B4DE, 0x7F8C8D, -1, -1},
        {0x00507A, 0x0089BA, 0x7FC4DD, 0xF2A900, -1, -1}, {0x8B1E3F, 0xC2496B, 0xE8A1B5, 0x6D6E71, -1, -1},
        {0x264653, 0x2A9D8F, 0xE9C46A, 0xF4A261, -1, -1}, {0x003F5C, 0x58508D, 0xBC5090, 0xFF6361, -1, -1},
        {0x3D5A80, 0x98C1D9, 0xE0FBFC, 0xEE6C4D, -1, -1}, {0x2F4858, 0x33658A, 0x86BBD8, 0xF6AE2D, -1, -1},
        {0x4F5D75, 0xBFC0C0, 0xEF8354, 0x2D3142, -1, -1},
    };
    rows.push_back({0xEC6925, 0xF07F3D, 0xED9F71, 0xDEDEDE, 0xFAE3D1, -1});
    rows.push_back({0x23303C, 0x565658, 0x969698, 0xE0E1E3, 0x2242E5, 0x37A5F4});
    // Our own accent palettes: a ramp ending in the light grey, with one or
    // two accents.
    const int bases[] = {0x1565C0, 0x2E7D32, 0xC62828, 0x6A1B9A, 0x00838F, 0xEF6C00, 0x4E342E, 0x283593,
                         0xAD1457, 0x558B2F, 0x00695C, 0xF9A825, 0x37474F, 0x0277BD, 0x8E24AA, 0xD84315,
                         0x1B5E20, 0x4527A0, 0x00897B, 0xBF360C, 0x263238};
    for (size_t k = 0; k < std::size(bases); ++k) {
        const int b = bases[k];
        // The accent is the inverted base pulled 30% towards mid grey: 0x1565C0 inverts to
        // 0xEA9A3F and ends as 0xCA9253.
        const int accent = Mix(b ^ 0xFFFFFF, 0x808080, 0.3f);
        // Each fifth row closes its four primaries with a pale tint of the base instead of the
        // light grey, and rows with an even k get a second, lighter accent. k = 4 has both, k = 9
        // the tint and a single accent.
        std::vector<int> row = {b, Mix(b, 0xFFFFFF, 0.3f), Mix(b, 0xFFFFFF, 0.6f), k % 5 == 4 ? Mix(b, 0xFFFFFF, 0.85f) : 0xDEDEDE,
                                accent, k % 2 == 0 ? Mix(accent, 0xFFFFFF, 0.5f) : -1};
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::vector<int>> PopRows()
{
    std::vector<std::vector<int>> rows = {
        {0x31397D, 0x00C5FF, 0x00FF37, 0xFF0000, -1, -1},
        {0x000000, 0x00C5FF, 0x3EA726, 0xFF0044, -1, -1},
    };
    const int hues[] = {0xFF1744, 0xFF9100, 0xFFEA00, 0x00E676, 0x00B0FF, 0x651FFF, 0xD500F9, 0x1DE9B6,
                        0xFF3D00, 0x76FF03, 0x2979FF, 0xF50057, 0xC6FF00, 0x00E5FF, 0xFFC400};
    // The offsets 0, 3, 7 and 11 stay different modulo 15, so a row has no hue twice; k = 12 takes
    // hues 12, 0, 4 and 8.
    for (int k = 0; k < 30; ++k) {
        const size_t n = std::size(hues);
        rows.push_back({hues[k % n], hues[(k + 3) % n], hues[(k + 7) % n], hues[(k + 11) % n], -1, -1});
    }
    return rows;
}

std::vector<std::vector<int>> GradRows()
{
    const int strong[] = {0xF73741, 0x1B7BC1, 0x2BA84A, 0xF29820, 0x7B3FA0, 0x0F9D9A, 0xC2185B, 0x455A64, 0x8D6E63,
                          0x3949AB, 0x43A047, 0xE53935, 0xFB8C00, 0x00ACC1, 0x5E35B1, 0x6D4C41, 0x1E88E5, 0xD81B60};
    const int other[] = {0xF9696B, 0x1B7BC1, 0x2BA84A, 0xF29820, 0x7B3FA0, 0x0F9D9A, 0xC2185B, 0x455A64, 0x8D6E63,
                         0x3949AB, 0x43A047, 0xE53935, 0xFB8C00, 0x00ACC1, 0x5E35B1, 0x6D4C41, 0x1E88E5, 0xD81B60};
    std::vector<std::vector<int>> rows;
    // Rows come in pairs: 2k is white to a strong colour, 2k + 1 varies. For k below 10 it is a
    // two-ended row, except that k = 2, 5 and 8 run from a pale tint to the colour four places on;
    // from 10 up it runs from a yellowish tint to a darker shade.
    for (int k = 0; k < 18; ++k) {
        rows.push_back(Gradient(0xFFFFFF, strong[k]));
        if (k < 10)
            rows.push_back(k % 3 == 2 ? Gradient(Mix(other[k], 0xFFFFFF, 0.8f), other[(k + 4) % 18])
                                      : Diverging(other[(k + 9) % 18], other[k]));
        else
            rows.push_back(Gradient(Mix(other[k], 0xFFFF99, 0.6f), Mix(other[k], 0x000000, 0.4f)));
    }
    rows[0] = {0xFFFFFF, 0xFBB9BC, 0xF8696B, 0xF73741, -1, -1};
    rows[1] = {0x6592CA, 0xFFFFFF, 0xFFFFFF, 0xF9696B, -1, -1};
    return rows;
}

std::vector<std::vector<int>> DataRows()
{
    std::vector<std::vector<int>> rows = {
        {0x9BDCD7, 0x3AA07D, 0x62DF93, 0x0076BE, -1, -1},
        Sized({0xED192F, 0x3BBEA7, 0xC2E5DF, 0x0076BD, -1}, 6),
    };
    const int set[] = {0x4E79A7, 0xF28E2B, 0xE15759, 0x76B7B2, 0x59A14F, 0xEDC948, 0xB07AA1,
                       0xFF9DA7, 0x9C755F, 0xBAB0AC, 0x1F77B4, 0xFF7F0E, 0x2CA02C};
    const size_t n = std::size(set);
    for (size_t k = 0; k < 26; ++k)
        rows.push_back({set[k % n], set[(k + 2) % n], set[(k + 5) % n], set[(k + 8) % n], -1, -1});
    return rows;
}

std::vector<std::vector<int>> GeoRows()
{
    std::vector<std::vector<int>> rows = {
        {0xFFFFFF, 0xC0E3EB, 0x7EC7D6, 0x1BAAC1, -1, -1},
        {0xFFFFFF, 0xD1EBCC, 0x9FD5A2, 0x75C580, -1, -1},
    };
    const int strong[] = {0xD7301F, 0x08519C, 0x006D2C, 0x54278F, 0xCC4C02, 0x99000D, 0x253494, 0x7A0177, 0x00441B, 0x993404};
    for (int c : strong)
        rows.push_back(Gradient(0xFFFFFF, c));
    // Six sequential ranges between two colours.
    rows.push_back(Gradient(0xFFFFCC, 0x253494));
    rows.push_back(Gradient(0xF7FCB9, 0x006837));
    rows.push_back(Gradient(0xFFF7BC, 0x993404));
    rows.push_back(Gradient(0xE0ECF4, 0x6E016B));
    rows.push_back(Diverging(0x2166AC, 0xB2182B));
    rows.push_back(Diverging(0x1A9850, 0xD73027));
    return rows;
}

} // namespace

const std::vector<std::vector<int>>& PresetThemeRows(const std::string& tab)
{
    // Built once, on the first call, and kept to the end of the program, so the returned reference
    // stays valid and callers may hold it.
    static const std::map<std::string, std::vector<std::vector<int>>> tables = {
        {"Basic", BasicRows()}, {"Biz", BizRows()}, {"Pop", PopRows()},
        {"Grad", GradRows()},   {"Data", DataRows()}, {"Geo", GeoRows()},
    };
    const auto it = tables.find(tab);
    return it == tables.end() ? tables.at("Basic") : it->second;
}

void ThemePresetsPPGData::SyncTheme()
{
    const std::string name =
        category >= 0 && category < static_cast<int>(categories.size()) ? categories[size_t(category)] : "Basic";
    presets.clear();
    if (name == "Recent") {
        // An empty recent list is seeded with the current theme when the hub exists, so the tab
        // has a row to show; the row's constructor pads the four colours to six.
        if (RecentThemes.empty() && AppCore::ADIO)
            RecentThemes.emplace_back(AppCore::ADIO->ThemeColors);
        presets = RecentThemes;
        for (ThemeSelectionUI& row : presets) {
            row.clicked = false;
            row.selected = false;
        }
        return;
    }
    for (const std::vector<int>& row : PresetThemeRows(name))
        presets.emplace_back(row);
}

} // namespace Blocks
