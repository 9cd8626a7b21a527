// Built only by the layer check, which expects it to fail: the board sits
// below the search and must not see its headers.
#include "search/search.h"
