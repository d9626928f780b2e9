/*
 * Turns a check list's summary and marks into one line, reading the marks only when the summary is
 * neither 0 nor 1.
 */
#include "data/looks/CheckListText.h"

std::string CheckListFaceText(int32_t summary, const std::vector<int32_t>* checks,
                              const std::vector<std::string>& items)
{
    if (summary == 0)
        return "None Selected";
    if (summary == 1)
        return "All Selected";
    std::string text;
    // A null checks gives "", and the shorter list ends the walk.
    if (checks)
        for (size_t i = 0; i < checks->size() && i < items.size(); ++i)
            if ((*checks)[i] == 1)
                text += (text.empty() ? "" : ", ") + items[i];
    return text;
}
