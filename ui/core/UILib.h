// The UI library core in one include: context and frame, input, geometry,
// colours, cursors, images, status messages and value texts.
#pragma once

#include "ui/core/UIClock.h"
#include "ui/core/UIColor.h"
#include "ui/core/UICursors.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UIImages.h"
#include "ui/core/UIInput.h"
#include "ui/core/UIInputEvents.h"
#include "ui/core/UILibContext.h"
#include "ui/core/UIStatus.h"
#include "ui/core/UIValueText.h"
