/*
 * Passes the command-line arguments straight to RunViewer and returns its result as the process's
 * exit status.
 */
#include "viewer/Program.h"

int main(int argc, char* argv[]) { return RunViewer(argc, argv); }
