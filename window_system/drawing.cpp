#include "drawing.h"
