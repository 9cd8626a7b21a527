#include "shell/engine.h"

Engine::Engine() { search.tablebases = &tablebases; }

Engine engine;
