// The engine's log "rilk.log": when it opens, and which commands it records.
#pragma once
#include "services/log.h"

// Write each received UCI command to the log ("CMD: ..."); on at start.
extern bool echo_commands;

// Replaces an older log with a fresh file; false (and logging off, with a
// message) when another engine holds it or it cannot be written.
bool open_log();
