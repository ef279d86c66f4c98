/*
 * Hands the command line to the root command and returns its result as the exit status.
 */
#include "cmd/root.hpp"

int main(int argc, char** argv) { return zelvo::cmd::Execute(argc, argv); }
