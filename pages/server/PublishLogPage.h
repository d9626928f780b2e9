// The "Dashboard Warnings" page: the report of the checks that run after a
// publish, read-only in the code font. The publishing job opens it through
// the warnings-page seam of the dashboards with a copy of its report.
#pragma once

#include <string>
#include <vector>

namespace UILib {
class UIFormParagraphInput;
}

namespace Blocks {

class PropertyPage;

struct PublishLogPPGData {
    UILib::UIFormParagraphInput* text = nullptr; // owned by the form
    std::string report;                          // shown once, when the page opens
};

// Opens the page showing the report; while it is open, a later report is
// not shown.
void OpenPublishLogPPG(const std::string& pageName, const std::string& report);
void InitPublishLogPPG(PropertyPage& page);
void DrawPublishLogPPG(PropertyPage& page, float x, float y);
int UpdatePublishLogPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitPublishLogPPG(PropertyPage& page);

} // namespace Blocks
