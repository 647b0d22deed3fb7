// What the program does before its window opens: it reads its command line
// and, when started from the desktop menu (--desktop), moves into a folder of
// its own, made on first use with a primes.txt to analyse. Started any other
// way it works in the current directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillomar::window {

struct TStartOptions {
    bool Desktop = false;  // --desktop: work in DesktopFolder()
    bool Help = false;     // --help, -h
    bool Version = false;  // --version
    std::string Error;     // not empty: an argument that is not one of the above
};

// Reads the arguments after the program's name (Qt's own are taken out by
// QApplication before).
TStartOptions ParseStartOptions(const std::vector<std::string>& aArguments);

// The --help text.
std::string StartUsageText();

// How many primes a new desktop folder's primes.txt holds.
inline constexpr int kDesktopPrimes = 5000;

// The first aCount primes, ten to a line, separated by blanks.
std::string PrimesText(int aCount);

// The user's home folder: $HOME when it is an absolute path, else the one
// the password database gives. Throws an Exception of kind File when neither does.
std::filesystem::path HomeFolder();

// The folder the program works in when started from the desktop menu:
// "Quillomar" in aHome.
std::filesystem::path DesktopFolder(const std::filesystem::path& aHome);

// Makes aFolder when it is missing (its parent must exist) and writes a
// primes.txt of the first kDesktopPrimes primes into it when it holds no
// entry of that name. Throws an Exception of kind File naming what failed.
void PrepareDesktopFolder(const std::filesystem::path& aFolder);

// Writes aContent as aFolder/aName when no entry of that name exists (a link,
// even a dangling one, counts as an entry), and returns true; returns false
// and writes nothing when one exists. The text goes to a new temporary file
// in aFolder first, which then takes the name in one step that never
// replaces an entry, so the name never shows a partly written file and
// nothing is ever written through a link. Throws an Exception of kind File.
bool WriteFileIfAbsent(const std::filesystem::path& aFolder, const std::string& aName, std::string_view aContent);

}  // namespace quillomar::window
