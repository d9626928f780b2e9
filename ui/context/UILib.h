// The UI library core in one include: context and frame, input, geometry,
// colours, cursors, images, status messages and value texts.
#pragma once

#include "ui/context/UIClock.h"
#include "ui/context/UIColor.h"
#include "ui/context/UICursors.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"
#include "ui/context/UIValueText.h"
