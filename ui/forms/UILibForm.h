// The form layer of the UI library in one include: the item base, the form
// container with its layout, focus, drawing and overlays, and the item grid.
#pragma once

#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormItem.h"
