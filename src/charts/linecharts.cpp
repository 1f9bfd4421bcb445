#include "charts/linecharts.h"
