#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Errors.h"
#include "ProcessStart.h"

namespace {

// aMessage as the terminal may show it: control characters (C0, DEL and
// the C1 controls U+0080..U+009F) as \xHH or \u00HH, a backslash doubled,
// so that a file's bytes quoted in a message cannot drive the terminal.
std::string Printable(std::string_view aMessage) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string lOut;
    lOut.reserve(aMessage.size());
    for (size_t i = 0; i < aMessage.size(); ++i) {
        const auto c = static_cast<unsigned char>(aMessage[i]);
        if (c < 0x20 || c == 0x7F) {
            lOut += "\\x";
            lOut += kHex[c >> 4];
            lOut += kHex[c & 0xF];
        } else if (c == '\\') {
            lOut += "\\\\";
        } else if (c == 0xC2 && i + 1 < aMessage.size() && static_cast<unsigned char>(aMessage[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(aMessage[i + 1]) <= 0x9F) {
            const auto lCode = static_cast<unsigned char>(aMessage[++i]);
            lOut += "\\u00";
            lOut += kHex[lCode >> 4];
            lOut += kHex[lCode & 0xF];
        } else {
            lOut += static_cast<char>(c);
        }
    }
    return lOut;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillomar;
    if (!PrepareProcess()) return 1;
    try {
        return cli::RunCommand(cli::ParseOptions(argc, argv));
    } catch (const cli::TUsageError& e) {
        std::fprintf(stderr, "quillomar-cli: %s\n%s", Printable(e.what()).c_str(), cli::UsageText().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        const std::string lText = Printable(ErrorBoxText(MessageOf(e))) + "\n";
        std::fwrite(lText.data(), 1, lText.size(), stderr);
        return 1;
    }
}
