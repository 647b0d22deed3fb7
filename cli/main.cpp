/*
 * Readies the standard descriptors and signals, then parses and runs the command through
 * RunGuarded.
 */
#include "Commands.h"
#include "ProcessStart.h"

int main(int argc, char** argv) {
    using namespace quillomar;
    if (!PrepareProcess()) return 1;
    return cli::RunGuarded("quillomar-cli", cli::UsageText, [&] { return cli::RunCommand(cli::ParseOptions(argc, argv)); });
}
