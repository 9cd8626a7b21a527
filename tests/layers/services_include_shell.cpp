// Built only by the layer check, which expects it to fail: the output and
// log services sit below the shell and must not see its settings.
#include "shell/settings.h"
