// The pane options live below the charts, whose pane views read them.
#pragma once

#include "charts/views/DAdvanceOptions.h"
