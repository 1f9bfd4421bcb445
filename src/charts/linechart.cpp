#include "charts/linechart.h"
