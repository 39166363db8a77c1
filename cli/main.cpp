#include "cli.h"

#include <iostream>

int main(int argc, char** argv) { return sorrelby::runCli(argc, argv, std::cout, std::cerr); }
