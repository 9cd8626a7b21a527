#include "shell/engine.h"

Engine engine;
