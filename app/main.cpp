/*
 * The event loop's result from RunMerovant becomes the process exit code.
 */
#include "app/Program.h"

int main(int argc, char** argv) { return RunMerovant(argc, argv); }
