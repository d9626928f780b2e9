// The text a dashboard check list shows on its face. The program's combo
// draws it and the server's page writes the same, so both sides read alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// By the marks' summary: 0 "None Selected", 1 "All Selected", otherwise the
// marked items (a check of 1) joined by ", ", in their order.
std::string CheckListFaceText(int32_t summary, const std::vector<int32_t>* checks,
                              const std::vector<std::string>& items);
