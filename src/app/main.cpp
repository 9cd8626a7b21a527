/*
 * Hands the command line to engine_main and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return engine_main(argc, argv); }
