// Built only by the layer check, which expects it to fail: the tables sit
// below the search and must not see its headers.
#include "search/records.h"
