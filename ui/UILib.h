// The UI library core in one include: context and frame, input, geometry,
// colours, cursors, images, status messages and value texts.
#pragma once

#include "ui/UIClock.h"
#include "ui/UIColor.h"
#include "ui/UICursors.h"
#include "ui/UIGeometry.h"
#include "ui/UIImages.h"
#include "ui/UIInput.h"
#include "ui/UIInputEvents.h"
#include "ui/UILibContext.h"
#include "ui/UIStatus.h"
#include "ui/UIValueText.h"
