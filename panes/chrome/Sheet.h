// The placeholder that fills a workspace slot with no sheet: "Empty" above
// "Sheet" on white, and the split-screen close button.
#pragma once

#include "app/TUI_PaneBase.h"

namespace AppCore {

class Sheet : public virtual TUI_PaneBase {
public:
    explicit Sheet(PipelineManager* pipelineManager);

    void DrawPane() override;
    Sheet* GetSelf() override { return this; }
};

} // namespace AppCore
