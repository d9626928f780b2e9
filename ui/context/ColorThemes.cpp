// The theme edit of the theme buttons that only the window uses: reversing.
#include "ui/context/ColorThemes.h"

#include <algorithm>

namespace Blocks {

void FlipColorTheme(std::vector<int>& theme) { std::reverse(theme.begin(), theme.end()); }

} // namespace Blocks
