#include "Driver.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace quillomar::survey {
namespace {

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Until the rows' own rate is measured, a chunk's rows are taken to cost
// this many times its first pass (measured on a two-core machine).
constexpr double kRowsCostPrior = 1.6;
// The same for a survey whose walks seldom meet (WalksApart): each step is
// walked down its chunk on its own and the sibling sweep holds a state per
// step (measured on lists of 20,000 values on a shared two-core machine).
constexpr double kRowsCostApart = 8.0;

// The share of the work counting the values stands for: generating the
// primes costs more a prime as they grow (about 4 ns below 2^32, 12 near
// 10^12, 16 near 10^13 on a two-core machine), the rest of the survey about
// the same; measured, it was 2 % of the work below 2^32, 9 % below 10^12.
double CountingShare(const TRange& aRange) {
    if (aRange.Kind == TRange::TKind::List) return 0.02;
    const double lBound = aRange.Kind == TRange::TKind::Below ? static_cast<double>(aRange.Below)
                                                               : static_cast<double>(aRange.Count) * 30.0;
    return std::clamp(0.02 + 0.03 * std::log10(std::max(1.0, lBound / 4294967296.0)), 0.02, 0.15);
}

}  // namespace

TSurveyDriver::TSurveyDriver(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop)
    : fRange(aRange), fCallbacks(aCallbacks), fStop(std::move(aStop)) {
    fThreads = aRange.Threads != 0 ? aRange.Threads : std::max(1u, std::thread::hardware_concurrency());
    fCountingShare = CountingShare(aRange);
}

TSummary TSurveyDriver::Run() {
    const auto lStart = TClock::now();
    TSummary s;
    s.Range = RangeName(fRange);
    Go(s);
    s.Seconds = Since(lStart);
    return s;
}

void TSurveyDriver::Go(TSummary& s) {
    fStatus.Phase = TStatus::TPhase::Counting;
    ReadCounting(fRange);
    fValues = CountValues();
    if (!fValues) {
        // Stopped while counting: a count's rows are known all the same,
        // and so is whether the optimum is computed. What was counted is
        // kept for the next start.
        s.Total = RowsOfACountStoppedEarly(fRange);
        s.HasOptimum = fRange.Kind != TRange::TKind::List;
        s.Stopped = true;
        KeepCounting(true);
        CheckpointNote(s);
        return;
    }
    SetUp(fRange, *fValues, static_cast<bool>(fCallbacks.Row), s);
    fStatus.RowsTotal = s.Total;
    Prepared();

    // ---- the first pass
    std::vector<uint64_t> lTodo;
    for (uint64_t k = fPlan.Chunks(); k-- > 0;) {
        if (fCheckpoint.Records[k]) {
            ++fRecorded;
            continue;
        }
        lTodo.push_back(k);
        fFirstIndexesTotal += fPlan.End(k) - fPlan.First(k);
    }
    for (uint64_t k = fRowChunkFirst; k < fRowChunkEnd; ++k) fRowsIndexesTotal += fPlan.End(k) - fPlan.First(k);
    fStatus.Phase = TStatus::TPhase::Steps;
    fStepsStart = TClock::now();
    Estimate();
    Report(true);
    if (!lTodo.empty()) StepChunks(lTodo);
    if (fStop.stop_requested() || fRecorded < fPlan.Chunks()) return Stopped(s);
    fStatus.WalksApart = WalksApart();
    fRowsCost = fStatus.WalksApart ? kRowsCostApart : kRowsCostPrior;

    // ---- the join
    fStatus.Phase = TStatus::TPhase::Join;
    Report(true);
    uint64_t lUnforeseen = 0;
    fBoundaries = JoinRecords(*fValues, lUnforeseen, fStop);
    if (fStop.stop_requested()) return Stopped(s);
    Joined();

    // ---- the rows
    fStatus.Phase = TStatus::TPhase::Rows;
    Report(true);
    const uint64_t lFirstChunk = ResumeRows(fTally, fRowsIndexesDone);
    fRowsIndexesResumed = fRowsIndexesDone;
    fStatus.RowsFinal = fTally.Rows();
    fRowsStart = TClock::now();
    bool lStopped = false;
    try {
        lStopped = RowChunks(lFirstChunk) < fRowChunkEnd;
    } catch (const std::logic_error&) {
        RecordsFailed(std::current_exception());
    }
    fTally.AddWalks(lUnforeseen, 0);
    FillSummary(fTally, s);
    s.Stopped = lStopped;
    Save(true);
    CheckpointNote(s);
    if (!lStopped) {
        fStatus.Phase = TStatus::TPhase::Done;
        fStatus.RowsFinal = s.Total;
        fStatus.Fraction = 1.0;
        fStatus.SecondsLeft = 0;
        Report(true);
    }
}

void TSurveyDriver::Stopped(TSummary& s) {
    s.Stopped = true;
    Save(true);
    CheckpointNote(s);
}

void TSurveyDriver::CountingProgress(uint64_t aDone, uint64_t aTotal) {
    fStatus.Fraction =
        aTotal == 0 ? 0 : fCountingShare * static_cast<double>(aDone) / static_cast<double>(aTotal);
    Report(false);
}

void TSurveyDriver::Record(uint64_t k, TChunkRecord aRecord) {
    if (fCheckpoint.Records[k]) return;
    fFirstIndexesDone += aRecord.End - aRecord.First;
    fCheckpoint.Records[k] = std::move(aRecord);
    ++fRecorded;
}

void TSurveyDriver::ChunkRowsDone(uint64_t k, const TTally& aTally) {
    fTally.Merge(aTally);
    fRowsIndexesDone += fPlan.End(k) - fPlan.First(k);
    fStatus.RowsFinal = fTally.Rows();
    fCheckpoint.RowChunks = k + 1;
    fCheckpoint.Tally = fTally;
}

void TSurveyDriver::Tick() {
    Estimate();
    Report(false);
    Save(false);
}

// The share of the work done and the time left, from the rates measured:
// the first pass's since it began, the rows' since they began (until
// then, the first pass's rate over kRowsCostPrior).
void TSurveyDriver::Estimate() {
    const double lFirst = static_cast<double>(fFirstIndexesTotal);
    const double lRows = static_cast<double>(fRowsIndexesTotal);
    const double lFirstDone = static_cast<double>(fFirstIndexesDone);
    const double lRowsDone = std::min(lRows, static_cast<double>(fRowsIndexesDone));
    const double lFirstLeft = lFirst - lFirstDone, lRowsLeft = lRows - lRowsDone;
    const bool lRowsBegun = fStatus.Phase == TStatus::TPhase::Rows;
    const double lFirstSeconds = lRowsBegun ? 0 : Since(fStepsStart);
    const double lRowsSeconds = lRowsBegun ? Since(fRowsStart) : 0;
    if (!lRowsBegun && lFirstDone > 0 && lFirstSeconds > 0) fFirstRate = lFirstDone / lFirstSeconds;
    double lRowsRate = 0;
    if (lRowsBegun && fRowsIndexesDone > fRowsIndexesResumed && lRowsSeconds > 0) {
        lRowsRate = static_cast<double>(fRowsIndexesDone - fRowsIndexesResumed) / lRowsSeconds;
    } else if (fFirstRate > 0) {
        lRowsRate = fFirstRate / fRowsCost;
    }
    const double lWork = lFirst + lRows * fRowsCost;
    const double lDone = lFirstDone + lRowsDone * fRowsCost;
    fStatus.Fraction = lWork > 0 ? fCountingShare + (1 - fCountingShare) * lDone / lWork : 1.0;
    if ((lFirstLeft > 0 && fFirstRate == 0) || (lRowsLeft > 0 && lRowsRate == 0)) {
        fStatus.SecondsLeft = -1;
    } else {
        fStatus.SecondsLeft = (lFirstLeft > 0 ? lFirstLeft / fFirstRate : 0) + (lRowsLeft > 0 ? lRowsLeft / lRowsRate : 0);
    }
    // Until a chunk's rows are done in this run the rows' time is a guess:
    // it runs down as they take their time, and once they take longer it
    // is not known.
    if (lRowsBegun && fRowsIndexesDone == fRowsIndexesResumed && lFirstLeft <= 0 && lRowsLeft > 0 &&
        fStatus.SecondsLeft > 0) {
        fStatus.SecondsLeft -= lRowsSeconds;
        if (fStatus.SecondsLeft <= 0) fStatus.SecondsLeft = -1;
    }
}

void TSurveyDriver::Report(bool aForce) {
    const auto lNow = TClock::now();
    if (!aForce && lNow - fLastReport < std::chrono::milliseconds(50)) return;
    fLastReport = lNow;
    // The rows are known once the primes are counted.
    if (fCallbacks.Progress && fStatus.Phase != TStatus::TPhase::Counting) {
        fCallbacks.Progress(fStatus.RowsFinal, fStatus.RowsTotal);
    }
    if (fCallbacks.Status) fCallbacks.Status(fStatus);
}

void TSurveyDriver::Save(bool aForce) {
    if (fValues) KeepCheckpoint(aForce);
}

}  // namespace quillomar::survey
