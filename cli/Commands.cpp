/*
 * Turns the command line into a TOptions with CLI11 and runs the chosen command. ParseOptions
 * collects each command's arguments as raw text and then checks and converts them into TOptions,
 * throwing EUsage for anything refused. RunCommand dispatches on TOptions::Command. RunGuarded
 * wraps a whole body, so any exception becomes text on standard error and an exit status. The run
 * and siblings commands drive TAnalysis through a TConsoleWindow the way the window's clicks
 * would, under a TStopSignalBlock. The output helpers turn failed writes to standard output into
 * EFileError.
 */
#include "Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include "Analysis.h"
#include "ConsoleWindow.h"
#include "Errors.h"
#include "Escape.h"
#include "FileError.h"
#include "IntConvert.h"
#include "Primes.h"
#include "StopSignals.h"
#include "SurveyCommand.h"
#include "Version.h"

namespace quillomar::cli {

namespace {

int RunAnalysis() {
    TStopSignalBlock lBlock;
    // Progress is shown on standard error only when it is a terminal; otherwise the console window
    // gets no progress stream.
    const bool lTerminal = ::isatty(STDERR_FILENO) == 1;
    TConsoleWindow lWindow(stdout, lTerminal ? stderr : nullptr);
    // Ctrl-C presses Pause rather than ending the process, so btnStartClick can return with the
    // report files in a consistent state.
    lWindow.OnInterrupt([&lWindow] { lWindow.SetPauseDown(true); });
    TAnalysis lAnalysis(lWindow);
    lAnalysis.FormCreate();
    lAnalysis.btnStartClick();
    lWindow.EndProgress();
    // The flush comes before the interrupt check, so a failed write to standard output throws even
    // after an interrupted run.
    FinishStandardOutput();
    if (!lWindow.Interrupted()) return 0;
    // Index 0 is never analysed: a whole run analyses Count - 1 primes.
    const int32_t lCount = lAnalysis.Primes().Count();
    // With Count 10000 and CurrentIndex 501, this reports "500 of 9999 primes analysed".
    ReportInterrupted(static_cast<uint64_t>(lAnalysis.CurrentIndex() - 1),
                      static_cast<uint64_t>(lCount > 0 ? lCount - 1 : 0));
    return StopStatus(lWindow.Signal());
}

int RunSiblings(int32_t aNumber) {
    TStopSignalBlock lBlock;
    // No output streams: the three labels printed below are the whole output.
    TConsoleWindow lWindow(nullptr, nullptr);
    TAnalysis lAnalysis(lWindow);
    // Ctrl-C releases the Search toggle: the click that stops a search.
    lWindow.OnInterrupt([&] {
        lWindow.SetSearchDown(false);
        lAnalysis.btnSearchClick();
    });
    lAnalysis.LoadPrimes("primes.txt");
    lWindow.SetText(TControl::edtFirst, std::to_string(aNumber));
    // The toggle is set down before the click, just as the Ctrl-C handler sets it up before its
    // own click; the click acts on the toggle's state.
    lWindow.SetSearchDown(true);
    lAnalysis.btnSearchClick();
    // Printed after the search returns, whether it finished or was released by Ctrl-C.
    for (TControl lControl : {TControl::lblSibiles, TControl::lblSibilesAll, TControl::edtSibiles}) {
        std::printf("%s\n", lWindow.GetText(lControl).c_str());
    }
    FinishStandardOutput();
    return lWindow.Interrupted() ? StopStatus(lWindow.Signal()) : 0;
}

}  // namespace

std::string SurveySynopsis() { return "(--count COUNT | --below NUMBER | --from FILE) [OPTIONS] [--csv FILE] [--json]"; }

std::string SurveyOptionsText() {
    return "survey options:\n" + survey::SurveyOptionsUsage(true) +
           "  --csv FILE                    write one row per prime to FILE (- for standard output)\n"
           "  --json                        print the summary as one JSON object\n"
           "  --progress-every SECONDS      a progress line of its own on standard error every SECONDS\n";
}

std::string UsageText() {
    return "usage: quillomar-cli run\n"
           "       quillomar-cli primes COUNT\n"
           "       quillomar-cli siblings NUMBER\n"
           "       quillomar-cli survey " +
           SurveySynopsis() +
           "\n"
           "       quillomar-cli partition PRIME\n"
           "       quillomar-cli splits " +
           SplitsSynopsis() +
           "\n"
           "       quillomar-cli --help | --version\n" +
           SurveyOptionsText() + SplitsOptionsText();
}

// Usage errors print the program name, the message and the usage text from aUsage. Every other
// exception flushes standard output first, so the normal output already written comes before the
// error text. The exit status comes from ExitStatusOf in both cases.
int RunGuarded(std::string_view aProgram, std::string (*aUsage)(), const std::function<int()>& aBody) {
    try {
        return aBody();
    } catch (const std::exception& e) {
        const auto* lOwn = dynamic_cast<const Exception*>(&e);
        std::string lText;
        if (lOwn && lOwn->Kind() == TErrorKind::Usage) {
            lText = std::string(aProgram) + ": " + Printable(e.what()) + "\n" + aUsage();
        } else {
            std::fflush(stdout);
            lText = Printable(ErrorBoxText(MessageOf(e))) + "\n";
        }
        std::fwrite(lText.data(), 1, lText.size(), stderr);
        return ExitStatusOf(e);
    }
}

TOptions ParseOptions(int argc, const char* const* argv) {
    TOptions lOptions;
    CLI::App lApp{"Prime balance analysis without the window", "quillomar-cli"};
    // Zero subcommands are accepted so that --help and --version work alone; a missing command is
    // refused after parsing instead.
    lApp.require_subcommand(0, 1);
    lApp.set_version_flag("--version", VersionLine("quillomar-cli"));

    auto* lRun = lApp.add_subcommand("run", "Create the report files here and analyse every prime of primes.txt");
    auto* lPrimes = lApp.add_subcommand("primes", "Write the first COUNT primes, ten to a line");
    std::string lCount;
    lPrimes->add_option("COUNT", lCount, "How many primes")->required()->type_name("UINT");
    auto* lSiblings = lApp.add_subcommand("siblings", "Search the siblings of NUMBER in FlowPurePrimes.txt");
    std::string lNumber;
    lSiblings->add_option("NUMBER", lNumber, "The number, as the number field reads it")
        ->required()
        ->type_name("INT");

    auto* lSurvey = lApp.add_subcommand(
        "survey", "Difference, equals, where 2 went, siblings and optimum of every prime of a range");
    // The survey's own options come from the survey's table; their values
    // are parsed by it once CLI11 has taken the command line apart.
    // Each is taken as often as given, and refused when given more than once.
    struct TSurveyEntry {
        const survey::TSurveyOption* Option;
        std::vector<std::string> Texts;
    };
    std::vector<TSurveyEntry> lSurveyEntries;
    for (const survey::TSurveyOption& lOption : survey::SurveyOptions()) lSurveyEntries.push_back({&lOption, {}});
    for (TSurveyEntry& lEntry : lSurveyEntries) {
        // Each survey option is bound to a vector rather than a single string, so a repeated flag
        // shows up as more than one text and can be refused below instead of being silently
        // overwritten.
        lSurvey->add_option(std::string(lEntry.Option->Flag), lEntry.Texts, std::string(lEntry.Option->Help))
            ->type_name(std::string(lEntry.Option->ValueName))
            ->allow_extra_args(false);
    }
    std::vector<std::string> lCsv;
    lSurvey->add_option("--csv", lCsv, "Write one row per prime to FILE (- for standard output)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    lSurvey->add_flag("--json", lOptions.Json, "Print the summary as one JSON object");
    std::vector<std::string> lProgressEvery;
    lSurvey->add_option("--progress-every", lProgressEvery, "A progress line of its own on standard error every SECONDS")
        ->type_name("SECONDS")
        ->allow_extra_args(false);

    auto* lPartition = lApp.add_subcommand("partition", "The greedy pans and an optimal split of the primes up to PRIME");
    std::string lPrime;
    lPartition->add_option("PRIME", lPrime, "The largest prime of the split")->required()->type_name("UINT");

    auto* lSplits = lApp.add_subcommand(
        "splits", "The number of optimal splits of the first n primes (or values of a list), exact, for every n");
    // The options come from the command's table, and are applied once
    // CLI11 has taken the command line apart.
    struct TSplitsEntry {
        const TSplitsFlag* Flag;
        std::string Text;
        CLI::Option* Given = nullptr;
    };
    std::vector<TSplitsEntry> lSplitsEntries;
    for (const TSplitsFlag& lFlag : SplitsFlags()) lSplitsEntries.push_back({&lFlag, {}});
    for (TSplitsEntry& lEntry : lSplitsEntries) {
        const std::string lFlag(lEntry.Flag->Flag), lHelp(lEntry.Flag->Help);
        // A table entry with no ValueName becomes a flag without a value; Given is kept either way
        // so its count() tells whether it was on the command line.
        lEntry.Given = lEntry.Flag->ValueName.empty()
                           ? lSplits->add_flag(lFlag, lHelp)
                           : lSplits->add_option(lFlag, lEntry.Text, lHelp)->type_name(std::string(lEntry.Flag->ValueName));
    }

    struct TCommandEntry {
        CLI::App* Sub;
        TOptions::TCommand Command;
    };
    const TCommandEntry lTable[] = {{lRun, TOptions::TCommand::Run},
                                    {lPrimes, TOptions::TCommand::Primes},
                                    {lSiblings, TOptions::TCommand::Siblings},
                                    {lSurvey, TOptions::TCommand::Survey},
                                    {lPartition, TOptions::TCommand::Partition},
                                    {lSplits, TOptions::TCommand::Splits}};
    // "siblings -7" or "siblings -$7": a number the field takes may begin
    // with "-"; it is NUMBER, not an option.
    std::vector<const char*> lArgs(argv, argv + argc);
    // Only the exact form "quillomar-cli siblings X" is rewritten, and only when TryStrToInt
    // accepts X. For example, "siblings -7" becomes "siblings -- -7", so CLI11 takes -7 as NUMBER.
    // A dash argument that is not an integer is left alone and is still parsed as an option.
    if (argc == 3 && std::string_view(argv[1]) == "siblings" && argv[2][0] == '-' &&
        std::string_view(argv[2]) != "--" && TryStrToInt(argv[2])) {
        lArgs.insert(lArgs.begin() + 2, "--");
    }
    try {
        lApp.parse(static_cast<int>(lArgs.size()), lArgs.data());
    } catch (const CLI::CallForHelp&) {
        lOptions.Command = TOptions::TCommand::Help;
        lOptions.HelpText = lApp.help();
        return lOptions;
    } catch (const CLI::CallForVersion& e) {
        lOptions.Command = TOptions::TCommand::Version;
        lOptions.HelpText = std::string(e.what()) + "\n";
        return lOptions;
    } catch (const CLI::ParseError& e) {
        // Every other CLI11 parse error becomes a usage error, so RunGuarded prints it with the
        // usage text.
        throw EUsage(e.what());
    }
    bool lChosen = false;
    for (const TCommandEntry& lEntry : lTable) {
        if (lEntry.Sub->parsed()) {
            lOptions.Command = lEntry.Command;
            lChosen = true;
        }
    }
    // Only reached when the command line named no subcommand and asked for neither help nor
    // version.
    if (!lChosen) throw EUsage("a command is required");
    switch (lOptions.Command) {
        case TOptions::TCommand::Primes:
            // COUNT is taken as text and checked here, so its range and error wording come from
            // the survey library rather than CLI11.
            lOptions.Count = survey::ParseWholeNumber(lCount, "COUNT", 0, UINT64_MAX);
            break;
        case TOptions::TCommand::Siblings: {
            auto lValue = TryStrToInt(lNumber);
            if (!lValue) throw EUsage("NUMBER is not an integer: " + lNumber);
            lOptions.Number = *lValue;
            break;
        }
        case TOptions::TCommand::Survey: {
            for (const TSurveyEntry& lEntry : lSurveyEntries) {
                // Repeats are refused before any option is applied; CheckSurveyOptions then sees
                // all applied options together.
                if (lEntry.Texts.size() > 1) survey::RefuseRepeated(lEntry.Option->Flag);
                if (lEntry.Texts.size() == 1) survey::ApplySurveyOption(lOptions.Survey, *lEntry.Option, lEntry.Texts[0]);
            }
            if (lCsv.size() > 1) survey::RefuseRepeated("--csv");
            if (lProgressEvery.size() > 1) survey::RefuseRepeated("--progress-every");
            survey::CheckSurveyOptions(lOptions.Survey);
            if (lCsv.size() == 1) {
                // An empty name is refused here, because an empty CsvFile means no --csv at all in
                // the checks below.
                if (lCsv[0].empty()) throw EUsage("FILE of --csv must be a file name or -, not \"\"");
                lOptions.CsvFile = lCsv[0];
            }
            if (!lOptions.Survey.Columns.empty() && lOptions.CsvFile.empty()) throw EUsage("--columns needs --csv");
            // Both cannot write to standard output, since their outputs would interleave there.
            if (lOptions.CsvFile == "-" && lOptions.Survey.Streams == "-") {
                throw EUsage("--csv and --streams cannot both write to standard output");
            }
            if (lProgressEvery.size() == 1) lOptions.ProgressEvery = survey::ParseSeconds(lProgressEvery[0], "SECONDS");
            break;
        }
        case TOptions::TCommand::Partition:
            // PRIME must lie between 3 and kPartitionLimit.
            lOptions.Prime = survey::ParseWholeNumber(lPrime, "PRIME", 3, survey::kPartitionLimit);
            break;
        case TOptions::TCommand::Splits:
            for (const TSplitsEntry& lEntry : lSplitsEntries) {
                // Only options actually given are applied, each from its own Text; a flag's Text
                // stays empty.
                if (lEntry.Given->count() > 0) lEntry.Flag->Apply(lOptions.Splits, lEntry.Text);
            }
            CheckSplitsOptions(lOptions.Splits);
            break;
        default: break;
    }
    return lOptions;
}

void WritePrimes(uint64_t aCount, std::FILE* aOut) {
    // A line end is where a failed write is noticed: COUNT may be far more
    // than the output will ever take.
    survey::PrimeLines(aCount, [aOut](std::string_view aLine) {
        // A short write or the stream's error flag raises EFileError with errno. The throw leaves
        // PrimeLines, so no more lines are made once output has failed.
        if (std::fwrite(aLine.data(), 1, aLine.size(), aOut) != aLine.size() || std::ferror(aOut)) {
            throw EFileError("write", "standard output", errno);
        }
    });
}

void PutOut(std::FILE* aOut, const std::string& aText) {
    std::fwrite(aText.data(), 1, aText.size(), aOut);
    // The stream is named from the pointer, and any stream other than stdout is reported as
    // standard error.
    if (std::ferror(aOut)) throw EFileError("write", aOut == stdout ? "standard output" : "standard error", errno);
}

void FinishStandardOutput() {
    // errno is cleared first so the error carries no stale value when fflush or the error flag
    // fails without setting errno.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw EFileError("write", "standard output", errno);
}

void ReportInterrupted(uint64_t aDone, uint64_t aTotal) {
    std::fprintf(stderr, "Interrupted: %llu of %llu primes analysed.\n", static_cast<unsigned long long>(aDone),
                 static_cast<unsigned long long>(aTotal));
}

int RunCommand(const TOptions& aOptions) {
    switch (aOptions.Command) {
        case TOptions::TCommand::Run: return RunAnalysis();
        case TOptions::TCommand::Primes:
            WritePrimes(aOptions.Count, stdout);
            FinishStandardOutput();
            return 0;
        case TOptions::TCommand::Siblings: return RunSiblings(aOptions.Number);
        case TOptions::TCommand::Survey: return RunSurvey(aOptions, survey::Survey);
        case TOptions::TCommand::Partition: return RunPartition(aOptions.Prime);
        case TOptions::TCommand::Splits: return RunSplits(aOptions.Splits);
        case TOptions::TCommand::Help:
        case TOptions::TCommand::Version:
            // HelpText was filled by ParseOptions: the CLI11 help text, or the version line with a
            // line end.
            std::fputs(aOptions.HelpText.c_str(), stdout);
            FinishStandardOutput();
            return 0;
    }
    // Reached only for a Command value that no case above handles.
    return 0;
}

}  // namespace quillomar::cli
