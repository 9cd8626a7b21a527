/*
 * Defines the one global shell_state, whose static storage starts it zeroed.
 */
#include "shell/shell_state.h"

ShellState shell_state;
