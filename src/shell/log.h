// The engine's log "rilk.log": when it opens, and which commands it records.
#pragma once
#include "services/log.h"

// Replaces an older log with a fresh file; false (and logging off, with a
// message) when another engine holds it or it cannot be written.
bool open_log();
