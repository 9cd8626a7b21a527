// Built only by the layer check: a downward include, which must build.
#include "board/position.h"
