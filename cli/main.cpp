// The sorrelby-cli program: its arguments handed to the command line.
#include "cli/cli.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    // runCli reports its own failures; this catches what might escape it, so nothing aborts.
    try {
        return sorrelby::runCli(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "sorrelby-cli: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "sorrelby-cli: an unexpected error ended the program\n";
    }
    return 2;
}
