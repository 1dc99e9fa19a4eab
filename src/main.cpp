/*
 * Passes the arguments to run_console, whose result becomes the exit status.
 */
#include "app/entry.h"

int main(int argc, char** argv) { return corvexa::run_console(argc, argv); }
