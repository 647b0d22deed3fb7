// The program start: make sure descriptors 0-2 are open, read the command
// line, initialise the application, move into the desktop folder when
// started from the menu (--desktop), create the main window (which runs
// FormCreate before it is shown), show it and run the event loop until the
// window is closed. Nothing is saved.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ErrorPresenter.h"
#include "ProcessStart.h"
#include "ProgramStart.h"
#include "Version.h"
#include "frmMain.h"

namespace {

std::vector<std::string> ArgumentsAfterProgram(const QStringList& aArguments) {
    std::vector<std::string> lArguments;
    for (qsizetype i = 1; i < aArguments.size(); ++i) lArguments.push_back(aArguments[i].toStdString());
    return lArguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (!quillomar::PrepareProcess()) return 1;
    using namespace quillomar::window;
    // --help and --version answer without a display.
    const TStartOptions lEarly = ParseStartOptions(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (lEarly.Help) {
        std::fputs(StartUsageText().c_str(), stdout);
        return 0;
    }
    if (lEarly.Version) {
        std::puts(quillomar::VersionLine("Quillomar").c_str());
        return 0;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("Quillomar: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Run the same analysis without the window: quillomar-cli run\n",
                   stderr);
        return 1;
    }
    QApplication lApplication(argc, argv);
    QApplication::setApplicationVersion(QString::fromUtf8(quillomar::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillomar"));
    // What is left once QApplication has taken out its own arguments.
    const TStartOptions lOptions = ParseStartOptions(ArgumentsAfterProgram(QCoreApplication::arguments()));
    if (!lOptions.Error.empty()) {
        std::fprintf(stderr, "Quillomar: %s\n%s", lOptions.Error.c_str(), StartUsageText().c_str());
        return 2;
    }
    if (lOptions.Desktop) {
        try {
            const std::filesystem::path lFolder = DesktopFolder(HomeFolder());
            PrepareDesktopFolder(lFolder);
            std::filesystem::current_path(lFolder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Quillomar: %s\n", e.what());
            TMessageBoxPresenter().ShowError(nullptr, ApplicationTitle(), QString::fromStdString(e.what()));
            return 1;
        }
    }
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
