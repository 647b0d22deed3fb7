/*
 * Checks the text file wrapper against its line rules, error codes and locks. Each test writes
 * bytes into a temporary directory, reads or writes them through TTextFile, and compares the lines
 * or the raw bytes. Reading splits lines on LF, drops CR, stops at a Ctrl-Z found at the start of
 * a line and decodes Windows-1250. Writing ends each line with CR LF and encodes to that code
 * page. Failures come as EInOutError, and ErrorCodeOf turns each one into the number the tests
 * compare. The lock tests use two TTextFile variables on one path to stand for two instances.
 */
#include "TextFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "Errors.h"
#include "FullDisk.h"
#include "ReportFiles.h"
#include "TempDir.h"

namespace quillomar {
namespace {

using test::TTempDir;

// Returns the code of an EInOutError thrown by aAction, or 0 when aAction returns normally; any
// other exception passes through to the test.
int ErrorCodeOf(const std::function<void()>& aAction) {
    try {
        aAction();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

// Opens aPath for reading and collects every line up to Eof. It then reads aExtraReads more times
// past the end, giving those lines a past: prefix so they can be told apart from real lines.
std::vector<std::string> ReadAll(const std::string& aPath, int aExtraReads = 0) {
    TTextFile lFile;
    lFile.AssignFile(aPath);
    lFile.Reset();
    std::vector<std::string> lLines;
    while (!lFile.Eof()) lLines.push_back(lFile.ReadLn());
    for (int i = 0; i < aExtraReads; ++i) lLines.push_back("past:" + lFile.ReadLn());
    lFile.CloseFile();
    return lLines;
}

struct TReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
};

// Each case rewrites the same f.txt, so one temporary directory serves them all, and SCOPED_TRACE
// names the case that fails. The Ctrl-Z cases show that it ends the file only at the start of a
// line; inside a line it ends just that line and reading goes on.
TEST(TextFileReading, FollowsTheLineRules) {
    using V = std::vector<std::string>;
    const TReadCase lCases[] = {
        {"empty file", "", V{}},
        {"CR LF", "2 3\r\n5\r\n", V{"2 3", "5"}},
        {"LF only", "2 3\n5\n", V{"2 3", "5"}},
        {"no final break", "2 3\n5", V{"2 3", "5"}},
        {"empty lines", "\n\n7\n", V{"", "", "7"}},
        {"lone CR is dropped", "2\r3\n", V{"23"}},
        {"CR CR LF", "a\r\r\nb", V{"a", "b"}},
        {"Ctrl-Z at line start ends the file", "a\n\x1a" "b\n", V{"a"}},
        {"Ctrl-Z inside a line ends that line", "a\x1a" "b\n", V{"a", "b"}},
        {"Ctrl-Z first", "\x1a" "abc", V{}},
        {"Windows-1250 decoded", "R\xf3wnowag Ci\xb9gi\n", V{"Równowag Ciągi"}},
        {"byte-order mark is three characters", "\xef\xbb\xbf" "2\n", V{"ď»ż2"}},
        {"unassigned byte", "\x81\n", V{"\u0081"}},
    };
    TTempDir lDir;
    for (const auto& c : lCases) {
        SCOPED_TRACE(c.Name);
        lDir.Write("f.txt", c.Bytes);
        EXPECT_EQ(ReadAll(lDir.File("f.txt")), c.Lines);
    }
}

// A 200,000-character line must come back whole, followed by the next line, however the reader
// splits its reads.
TEST(TextFileReading, LongLinesCrossTheBuffer) {
    TTempDir lDir;
    std::string lLong(200'000, 'v');
    lDir.Write("f.txt", lLong + "\r\n^\r\n");
    EXPECT_EQ(ReadAll(lDir.File("f.txt")), (std::vector<std::string>{lLong, "^"}));
}

// Reads after Eof return empty lines rather than throwing, which shows as the bare past: entries.
TEST(TextFileReading, PastTheEndYieldsEmptyLines) {
    TTempDir lDir;
    lDir.Write("f.txt", "x\n");
    EXPECT_EQ(ReadAll(lDir.File("f.txt"), 2), (std::vector<std::string>{"x", "past:", "past:"}));
}

// Failing to open gives 2 whether the file is missing, a directory on its path is missing or the
// path runs through a regular file; Append on a directory gives 5. With a file assigned but not
// open, CloseFile and ReadLn give 103. Reading a file opened by Append gives 104, and writing one
// opened by Reset gives 105.
TEST(TextFileErrors, CodesByCause) {
    TTempDir lDir;
    lDir.Write("there.txt", "1\n");
    TTextFile lFile;
    lFile.AssignFile(lDir.File("missing.txt"));
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Reset(); }), 2);
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Append(); }), 2);  // appending never creates
    lFile.AssignFile(lDir.File("no/such/dir.txt"));
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Rewrite(); }), 2);
    lFile.AssignFile(lDir.File("there.txt/x"));
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Reset(); }), 2);  // ENOTDIR
    lFile.AssignFile(lDir.Path());
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Append(); }), 5);  // a directory

    lFile.AssignFile(lDir.File("there.txt"));
    EXPECT_EQ(ErrorCodeOf([&] { lFile.CloseFile(); }), 103);
    EXPECT_EQ(ErrorCodeOf([&] { lFile.ReadLn(); }), 103);
    lFile.Append();
    EXPECT_EQ(ErrorCodeOf([&] { lFile.ReadLn(); }), 104);
    EXPECT_EQ(ErrorCodeOf([&] { lFile.Eof(); }), 104);
    lFile.CloseFile();
    lFile.Reset();
    EXPECT_EQ(ErrorCodeOf([&] { lFile.WriteLn("x"); }), 105);
    lFile.CloseFile();
}

// Codes with no text of their own fall back to I/O error followed by the number; ErrorBoxText adds
// the closing full stop.
TEST(TextFileErrors, MessagesOfTheTable) {
    EXPECT_STREQ(EInOutError(2).what(), "The specified file was not found");
    EXPECT_STREQ(EInOutError(4).what(), "Too many open files");
    EXPECT_STREQ(EInOutError(5).what(), "File access denied");
    EXPECT_STREQ(EInOutError(32).what(), "I/O error 32");
    EXPECT_EQ(ErrorBoxText(EInOutError(2).what()), "The specified file was not found.");
}

// WriteToFile appends its arguments as one CR LF line, as the ab line shows. A character outside
// the code page is written as a question mark.
TEST(TextFileWriting, CrLfAndTheCodePage) {
    TTempDir lDir;
    TTextFile lFile;
    lFile.AssignFile(lDir.File("h.txt"));
    lFile.Rewrite();
    lFile.WriteLn(kLongHeader);
    lFile.CloseFile();
    WriteToFile(lFile, "a", "b");
    WriteToFile(lFile, "ł€✓");  // ✓ is not in the code page
    EXPECT_EQ(lDir.Read("h.txt"), "Liczba pierwsza|Suma|R\xf3wnowag|Ci\xb9gi\r\nab\r\n\xb3\x80?\r\n");
}

// Rewrite truncates an existing file to zero bytes, and each later WriteToFile adds a line after
// what is already there.
TEST(TextFileWriting, RewriteTruncatesAndAppendAddsAtTheEnd) {
    TTempDir lDir;
    lDir.Write("f.txt", "old content\r\n");
    TTextFile lFile;
    lFile.AssignFile(lDir.File("f.txt"));
    lFile.Rewrite();
    lFile.CloseFile();
    EXPECT_EQ(lDir.Read("f.txt"), "");
    WriteToFile(lFile, "1");
    WriteToFile(lFile, "2");
    EXPECT_EQ(lDir.Read("f.txt"), "1\r\n2\r\n");
}

TEST(TextFileWriting, FullDiskIsError112) {
    // The test is skipped when TFullFile gives a reason. Otherwise both an append and a header
    // written right after Rewrite must fail with 112, which has no table message.
    if (const std::string lWhy = test::TFullFile::SkipReason(); !lWhy.empty()) GTEST_SKIP() << lWhy;
    test::TFullFile lFull;
    TTextFile lFile;
    lFile.AssignFile(lFull.Path());
    EXPECT_EQ(ErrorCodeOf([&] { WriteToFile(lFile, "x"); }), 112);
    EXPECT_EQ(ErrorBoxText(EInOutError(112).what()), "I/O error 112.");
    // Created on a full disk at start: the header cannot be written.
    TTextFile lCreated;
    lCreated.AssignFile(lFull.Path());
    EXPECT_EQ(ErrorCodeOf([&] {
                  lCreated.Rewrite();
                  lCreated.WriteLn("header");
              }),
              112);
}

// Runs aAction in a child process as an unprivileged user when we are root
// (root may write a read-only file); returns the I/O error code it got.
int CodeAsUnprivileged(const std::function<void()>& aAction) {
    // Without root the file mode alone denies the write, so the action runs in this process.
    if (::geteuid() != 0) return ErrorCodeOf(aAction);
    pid_t lPid = ::fork();
    if (lPid == 0) {
        // If the child cannot drop its privileges it exits with 200, a code the caller does not
        // expect.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(200);
        ::_exit(ErrorCodeOf(aAction));
    }
    int lStatus = 0;
    ::waitpid(lPid, &lStatus, 0);
    // A child that did not exit normally gives -1.
    return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
}

// The directory is opened to everyone so the unprivileged child can reach the file. The file
// itself is read-only, so the append must give 5 and leave the contents unchanged.
TEST(TextFileWriting, ReadOnlyFileIsAccessDenied) {
    TTempDir lDir;
    ::chmod(lDir.Path().c_str(), 0777);
    lDir.Write("ro.txt", "kept\r\n");
    ::chmod(lDir.File("ro.txt").c_str(), 0444);
    TTextFile lFile;
    lFile.AssignFile(lDir.File("ro.txt"));
    EXPECT_EQ(CodeAsUnprivileged([&] { WriteToFile(lFile, "x"); }), 5);
    EXPECT_EQ(lDir.Read("ro.txt"), "kept\r\n");
}

// The owner's lock outlives CloseFile, as HoldsLock shows. The other variable gets 32 for both
// Rewrite and an append, while reading the file still works.
TEST(TextFileLocks, AHeldFileCanBeReadButNotRecreatedOrAppended) {
    TTempDir lDir;
    TTextFile lOwner;
    lOwner.AssignFile(lDir.File("f.txt"));
    lOwner.Rewrite();
    lOwner.WriteLn("first");
    lOwner.CloseFile();
    ASSERT_TRUE(lOwner.HoldsLock());

    // Another variable stands for another instance: its lock conflicts.
    TTextFile lOther;
    lOther.AssignFile(lDir.File("f.txt"));
    EXPECT_EQ(ErrorCodeOf([&] { lOther.Rewrite(); }), 32);
    EXPECT_EQ(ErrorCodeOf([&] { WriteToFile(lOther, "intruder"); }), 32);
    EXPECT_EQ(ReadAll(lDir.File("f.txt")), (std::vector<std::string>{"first"}));

    // The owner keeps appending; once it is gone, others may write.
    WriteToFile(lOwner, "second");
    lOwner.AssignFile(lDir.File("elsewhere.txt"));  // drops the lock
    // Once the owner's reassignment has released the lock, the other variable's append succeeds
    // after the owner's lines.
    WriteToFile(lOther, "third");
    EXPECT_EQ(lDir.Read("f.txt"), "first\r\nsecond\r\nthird\r\n");
}

TEST(TextFileLocks, ReplacedFileIsCheckedAgain) {
    TTempDir lDir;
    TTextFile lOwner;
    lOwner.AssignFile(lDir.File("f.txt"));
    lOwner.Rewrite();
    lOwner.CloseFile();
    std::filesystem::remove(lDir.File("f.txt"));
    // With the locked file deleted, the next append fails with 2 because Append never creates a
    // file; a fresh file at the same path then takes the owner's appends again.
    EXPECT_EQ(ErrorCodeOf([&] { WriteToFile(lOwner, "x"); }), 2);
    lDir.Write("f.txt", "");  // a new file: unlocked, so appends go on
    WriteToFile(lOwner, "x");
    EXPECT_EQ(lDir.Read("f.txt"), "x\r\n");
}

}  // namespace
}  // namespace quillomar
