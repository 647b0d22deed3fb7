#include <cstdio>
#include <exception>
#include <string>

#include "Commands.h"
#include "Errors.h"
#include "Escape.h"
#include "ProcessStart.h"

int main(int argc, char** argv) {
    using namespace quillomar;
    if (!PrepareProcess()) return 1;
    try {
        return cli::RunCommand(cli::ParseOptions(argc, argv));
    } catch (const cli::TUsageError& e) {
        const std::string lText = "quillomar-cli: " + Printable(e.what()) + "\n" + cli::UsageText();
        std::fwrite(lText.data(), 1, lText.size(), stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        const std::string lText = Printable(ErrorBoxText(MessageOf(e))) + "\n";
        std::fwrite(lText.data(), 1, lText.size(), stderr);
        return 1;
    }
}
