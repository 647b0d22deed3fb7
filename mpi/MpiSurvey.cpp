/*
 * Drives a survey across MPI ranks from rank 0. Run sends every other rank the job, and TJob
 * counts the values, runs a first pass over all chunks, joins the chunk records into boundaries,
 * and then runs the rows pass. In each pass, chunks go to whichever rank has the most free slots,
 * rank 0's own TChunkPool included. Pump gathers local results and incoming messages in one loop
 * that polls every kPoll. Rows can arrive out of order, so they wait in a map and are handed to
 * the Row callback strictly in chunk order, inside a window that bounds memory. TMpiSurvey sends
 * the ranks a stop after each job and, at End, waits for a Bye from each of them.
 */
#include "MpiSurvey.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <variant>

#include "Bytes.h"
#include "Checkpoint.h"
#include "Errors.h"
#include "ChunkPool.h"
#include "Chunks.h"
#include "Messages.h"
#include "Protocol.h"
#include "Setup.h"
#include "TestFault.h"
#include "Values.h"

namespace quillomar::mpi {
namespace {

using survey::TBoundary;
using survey::TByteReader;
using survey::TByteWriter;
using survey::TChunkRecord;
using survey::TChunkRows;
using survey::TStatus;
using survey::TSummary;
using survey::TTally;
using TClock = std::chrono::steady_clock;

double Since(TClock::time_point t) { return std::chrono::duration<double>(TClock::now() - t).count(); }

// The rows of chunks received and not yet handed out take at most about
// this much memory (a kept row takes up to 56 bytes here, 7 in a message).
constexpr uint64_t kRowsBudget = uint64_t{256} << 20;
// Bytes charged per value of a chunk when Window divides kRowsBudget among the chunks in flight.
constexpr uint64_t kRowBytes = 16;

// A failure another rank reports, or a message from it that makes no sense.
[[noreturn]] void RankFailed(int aRank, const std::string& aWhat) {
    throw Exception("survey: rank " + std::to_string(aRank) + ": " + aWhat);
}

class TJob : private survey::TSurveySetup {
public:
    TJob(int aRanks, uint64_t aId, TOutbox& aOutbox, const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
         std::stop_token aStop)
        : fRanks(aRanks),
          fId(aId),
          fOutbox(aOutbox),
          fRange(aRange),
          fCallbacks(aCallbacks),
          fStop(std::move(aStop)),
          fRemote(static_cast<size_t>(aRanks)),
          fTestFault(0) {
        // Zero threads means one per hardware thread; the max guards against hardware_concurrency
        // returning 0.
        fThreads = aRange.Threads != 0 ? aRange.Threads : std::max(1u, std::thread::hardware_concurrency());
    }

    TSummary Run() {
        const auto lStart = TClock::now();
        TSummary s;
        s.Range = survey::RangeName(fRange);
        TByteWriter w;
        w.Put(fId);
        survey::WriteRange(w, fRange);
        w.Put<uint8_t>(fCallbacks.Row ? 1 : 0);
        // Every other rank gets the same job bytes: the id, the range and whether rows are wanted.
        for (int r = 1; r < fRanks; ++r) fOutbox.Send(r, kJob, w.Bytes());
        Go(s);
        s.Seconds = Since(lStart);
        return s;
    }

private:
    // What another rank can take on.
    struct TRemote {
        // Set once the rank's kReady shows the same value count and chunk size as rank 0; until
        // then the rank gets no tasks.
        bool Ready = false;
        unsigned Threads = 0;
        // Tasks sent to the rank and not yet answered by a kResult.
        uint64_t Outstanding = 0;
    };
    // A chunk's rows, computed here or received.
    using TRowsResult = std::variant<TChunkRows, TMessage>;

    void Go(TSummary& s) {
        fStatus.Phase = TStatus::TPhase::Counting;
        fValues = survey::MakeValues(
            fRange, fThreads, [&](uint64_t aDone, uint64_t aTotal) { CountingProgress(aDone, aTotal); }, fStop);
        // A null fValues means the stop came while counting, before any chunk existed.
        if (!fValues) {
            // Stopped while counting: a count's rows are known all the same.
            s.Total = survey::RowsOfACountStoppedEarly(fRange);
            s.Stopped = true;
            return;
        }
        SetUp(fRange, *fValues, static_cast<bool>(fCallbacks.Row), s);
        fStatus.RowsTotal = s.Total;
        // The pool is built only after SetUp, because it needs fPlan; its threads then wait idle
        // until tasks are pushed.
        fPool.emplace(*fValues, fPlan, static_cast<bool>(fCallbacks.Row), fThreads);

        if (!FirstPass()) return Stopped(s);
        fStatus.Phase = TStatus::TPhase::Join;
        Report(true);
        uint64_t lUnforeseen = 0;
        fBoundaries = JoinRecords(*fValues, lUnforeseen, fStop);
        if (fStop.stop_requested()) return Stopped(s);
        // The pool gets the boundaries only after the join, because local rows tasks read entries
        // k - 1 and k.
        fPool->SetBoundaries(&fBoundaries);

        TTally lTally = RowsPass();
        // The count that JoinRecords reported goes into the rows tally before the summary is
        // filled from it.
        lTally.AddWalks(lUnforeseen, 0);
        lTally.Fill(s);
        s.Stopped = fStopped;
        // The checkpoint is saved with force whether or not the rows pass was stopped, so a later
        // run can resume from it.
        Save(true);
        CheckpointNote(s);
        if (!fStopped) {
            fStatus.Phase = TStatus::TPhase::Done;
            fStatus.RowsFinal = s.Total;
            fStatus.Fraction = 1.0;
            fStatus.SecondsLeft = 0;
            Report(true);
        }
    }

    void Stopped(TSummary& s) {
        s.Stopped = true;
        Save(true);
        CheckpointNote(s);
    }

    // ---- progress -------------------------------------------------------

    void CountingProgress(uint64_t aDone, uint64_t aTotal) {
        // Counting fills only the first 2% of the fraction: 50 of 100 values counted gives 0.01.
        fStatus.Fraction = aTotal == 0 ? 0 : 0.02 * static_cast<double>(aDone) / static_cast<double>(aTotal);
        Report(false);
    }

    // The share of the chunks done, a chunk's rows weighing as much as
    // its first pass, and the time left at the rate since the first pass
    // began.
    void Estimate() {
        const double lWork = static_cast<double>(fStepsTotal + fRowsTotal);
        const double lDone = static_cast<double>(fStepsDone + fRowsDone);
        const double lShare = lWork > 0 ? lDone / lWork : 1.0;
        // With 100 steps and 100 rows in all and 100 done, the share is 0.5, so the fraction is
        // 0.51; after 10 seconds, 10 seconds are left.
        fStatus.Fraction = 0.02 + 0.98 * lShare;
        const double lSeconds = Since(fWorkStart);
        // Before anything is done, the rate is unknown, and -1 says so.
        fStatus.SecondsLeft = lShare > 0 ? lSeconds * (1 - lShare) / lShare : -1;
    }

    void Report(bool aForce) {
        const auto lNow = TClock::now();
        // Unforced reports come at most once every 50 ms.
        if (!aForce && lNow - fLastReport < std::chrono::milliseconds(50)) return;
        fLastReport = lNow;
        // While counting, RowsTotal is not known yet, so only the Status callback is told.
        if (fCallbacks.Progress && fStatus.Phase != TStatus::TPhase::Counting) {
            fCallbacks.Progress(fStatus.RowsFinal, fStatus.RowsTotal);
        }
        if (fCallbacks.Status) fCallbacks.Status(fStatus);
    }

    void Save(bool aForce) {
        // Without values there is nothing to checkpoint yet.
        if (fValues) KeepCheckpoint(aForce);
    }

    // ---- the ranks ----------------------------------------------------------

    // Tasks a rank takes at once: one per thread and one waiting.
    uint64_t Free(int aRank) const {
        // With 4 threads and 3 tasks outstanding, 5 - 3 = 2 are free; the min keeps the result at
        // zero rather than wrapping.
        if (aRank == 0) return fPool->Threads() + 1 - std::min<uint64_t>(fLocalOutstanding, fPool->Threads() + 1);
        const TRemote& r = fRemote[static_cast<size_t>(aRank)];
        if (!r.Ready) return 0;
        return r.Threads + 1 - std::min<uint64_t>(r.Outstanding, r.Threads + 1);
    }

    uint64_t Capacity() const {
        uint64_t c = fPool->Threads() + 1;
        // Ranks that are not Ready add nothing; rank 0's entry is never Ready, so it is counted
        // only once.
        for (const TRemote& r : fRemote) c += r.Ready ? r.Threads + 1 : 0;
        return c;
    }

    // The rank with the most room, or -1 when none has any.
    int Pick() const {
        int lBest = -1;
        uint64_t lMost = 0;
        // The comparison is strict, so a tie goes to the lower rank, and rank 0 wins against
        // equals.
        for (int r = 0; r < fRanks; ++r) {
            if (const uint64_t f = Free(r); f > lMost) {
                lMost = f;
                lBest = r;
            }
        }
        return lBest;
    }

    void Assign(int aRank, TPhase aPhase, uint64_t k) {
        if (aRank == 0) {
            ++fLocalOutstanding;
            // Local tasks always carry the row bounds; the pool reads them only for rows tasks.
            fPool->Push({aPhase, k, fFirstRow, fLastRow});
            return;
        }
        TByteWriter w;
        w.Put(fId);
        w.Put(static_cast<uint8_t>(aPhase));
        w.Put(k);
        if (aPhase == TPhase::Rows) {
            w.Put(fFirstRow);
            w.Put(fLastRow);
            // A remote rank has no boundary vector, so the two boundaries it needs go in the
            // message; chunk 0 has none before it, and the flag says so.
            w.Put<uint8_t>(k > 0 ? 1 : 0);
            if (k > 0) survey::WriteBoundary(w, fBoundaries[k - 1]);
            survey::WriteBoundary(w, fBoundaries[k]);
        }
        // The task is counted before it is sent, so a quick reply still finds it outstanding.
        ++fRemote[static_cast<size_t>(aRank)].Outstanding;
        fOutbox.Send(aRank, kTask, std::move(w.Bytes()));
    }

    // Waits up to a poll's time for results here, then takes every message
    // that has arrived.
    void Pump() {
        for (auto& d : fPool->Take(kPoll)) {
            --fLocalOutstanding;
            // A local failure ends the job here; Run then sends the stop to the ranks and
            // rethrows.
            if (d.Error) std::rethrow_exception(d.Error);
            if (d.Record) OnRecord(d.Task.Chunk, std::move(*d.Record));
            if (d.Rows) {
                const uint64_t k = d.Task.Chunk;
                // emplace leaves an entry for k already in the map in place.
                fRows.emplace(k, std::move(*d.Rows));
            }
        }
        while (auto m = TryReceive(MPI_ANY_SOURCE)) OnMessage(std::move(*m));
        // Lets finished sends free their buffers without waiting for the rest.
        fOutbox.Progress();
    }

    void OnMessage(TMessage m) {
        const int lRank = m.Source;
        // Only ranks 1 to fRanks - 1 take part; a message from any other source is dropped.
        if (lRank <= 0 || lRank >= fRanks) return;
        TRemote& lRemote = fRemote[static_cast<size_t>(lRank)];
        try {
            TByteReader r(m.Bytes.data(), m.Bytes.size());
            // A Bye during a survey is a failure whatever its body, so it is checked before the id
            // is read.
            if (m.Tag == kBye) RankFailed(lRank, "left before the survey ended");
            // Replies from a job that was stopped earlier carry an older id and are ignored.
            if (r.Get<uint64_t>() != fId) return;  // of an earlier survey
            switch (m.Tag) {
                case kReady: {
                    // At least one thread is assumed, so a Ready rank always has room for one task
                    // or more.
                    lRemote.Threads = std::max(1u, r.Get<uint32_t>());
                    const auto n = r.Get<uint64_t>();
                    const auto lChunk = r.Get<uint64_t>();
                    // Ranks that split the values differently would compute other chunks, so the
                    // survey cannot go on.
                    if (n != fPlan.Size || lChunk != fPlan.Chunk) {
                        RankFailed(lRank, "found " + std::to_string(n) + " values in chunks of " + std::to_string(lChunk) +
                                              ", rank 0 " + std::to_string(fPlan.Size) + " in chunks of " +
                                              std::to_string(fPlan.Chunk));
                    }
                    lRemote.Ready = true;
                    return;
                }
                case kFailed:
                    RankFailed(lRank, r.GetString());
                case kResult: {
                    const auto lPhase = static_cast<TPhase>(r.Get<uint8_t>());
                    const auto k = r.Get<uint64_t>();
                    // A chunk beyond the plan, or a reply when none is owed, counts as damage and
                    // ends up in the RankFailed below.
                    if (k >= fPlan.Chunks() || lRemote.Outstanding == 0) throw survey::EBadBytes("a result not asked for");
                    --lRemote.Outstanding;
                    if (lPhase == TPhase::Steps) {
                        TChunkRecord lRecord = TChunkRecord::Read(r);
                        if (lRecord.First != fPlan.First(k) || lRecord.End != fPlan.End(k)) {
                            throw survey::EBadBytes("a record of other bounds");
                        }
                        OnRecord(k, std::move(lRecord));
                    } else if (lPhase == TPhase::Rows) {
                        // The whole message is kept and is decoded only when HandOut reaches chunk
                        // k.
                        fRows.emplace(k, std::move(m));
                    } else {
                        throw survey::EBadBytes("a result of no phase");
                    }
                    return;
                }
                default:
                    RankFailed(lRank, "sent an unknown message (tag " + std::to_string(m.Tag) + ")");
            }
        } catch (const survey::EBadBytes& e) {
            // Any decoding error in a message is blamed on the rank that sent it.
            RankFailed(lRank, std::string("sent a damaged message: ") + e.what());
        }
    }

    // ---- the first pass ---------------------------------------------------

    void OnRecord(uint64_t k, TChunkRecord aRecord) {
        // A record that is already known, from the checkpoint or an earlier reply, is ignored, so
        // it is never counted twice.
        if (fCheckpoint.Records[k]) return;
        fStepsDone += aRecord.End - aRecord.First;
        fCheckpoint.Records[k] = std::move(aRecord);
        ++fRecords;
        // Marks that a record arrived in this run; the test fault waits for it.
        fStepsPassed = true;
    }

    bool FirstPass() {
        const uint64_t K = fPlan.Chunks();
        std::vector<uint64_t> lTodo;
        // Counts down, so lTodo holds the chunks from last to first: with K = 3 it holds 2, 1, 0.
        for (uint64_t k = K; k-- > 0;) {
            if (fCheckpoint.Records[k]) {
                ++fRecords;
                continue;
            }
            lTodo.push_back(k);
            fStepsTotal += fPlan.End(k) - fPlan.First(k);
        }
        // Only the chunks from fRowChunkFirst to fRowChunkEnd count toward the rows work.
        for (uint64_t k = fRowChunkFirst; k < fRowChunkEnd; ++k) fRowsTotal += fPlan.End(k) - fPlan.First(k);
        fStatus.Phase = TStatus::TPhase::Steps;
        Report(true);
        // The ranks start together, once each has counted the values: the
        // chunks go round them evenly.
        while (!std::all_of(fRemote.begin() + 1, fRemote.end(), [](const TRemote& r) { return r.Ready; })) {
            // A stop also ends the wait for the ranks to be Ready.
            if (fStop.stop_requested()) return false;
            Pump();
        }
        // The rate is timed from here, so counting and waiting for the ranks do not slow the
        // estimate.
        fWorkStart = TClock::now();
        Estimate();
        Report(true);
        size_t lNext = 0;
        while (fRecords < K) {
            if (fStop.stop_requested()) return false;
            // Assigns tasks while any are left and some rank has room; the assignment to r inside
            // the condition picks that rank.
            for (int r; lNext < lTodo.size() && (r = Pick()) >= 0;) Assign(r, TPhase::Steps, lTodo[lNext++]);
            Pump();
            Estimate();
            Report(false);
            Save(false);
            if (fStepsPassed && fTestFault.Kills(TPhase::Steps)) {
                Save(true);
                TTestFault::Kill();
            }
        }
        // A stop that lands after the last record still reports the pass as stopped.
        return !fStop.stop_requested();
    }

    // ---- the rows ------------------------------------------------------------

    // Chunks given out and not yet handed on, at most.
    uint64_t Window() const {
        uint64_t w = Capacity();
        // With rows kept, the window is capped by memory: 268435456 / (1000000 × 16) gives 16
        // chunks, and never fewer than 2.
        if (fCallbacks.Row) w = std::min(w, std::max<uint64_t>(2, kRowsBudget / (fPlan.Chunk * kRowBytes)));
        // At least one chunk is always allowed in flight, so the pass can make progress.
        return std::max<uint64_t>(1, w);
    }

    // Hands chunk k's rows to the Row callback; returns its tally.
    TTally HandOut(TRowsResult& aResult) {
        // Local rows are already decoded, so they are handed out straight from memory.
        if (auto* lLocal = std::get_if<TChunkRows>(&aResult)) {
            if (fCallbacks.Row) {
                for (const survey::TRow& row : lLocal->Rows) fCallbacks.Row(row);
            }
            return std::move(lLocal->Tally);
        }
        TMessage& m = std::get<TMessage>(aResult);
        try {
            TByteReader r(m.Bytes.data(), m.Bytes.size());
            // Skips the id and phase, which OnMessage already checked.
            r.Get<uint64_t>();  // job
            r.Get<uint8_t>();   // phase
            const auto k = r.Get<uint64_t>();
            survey::TChunkRowsReader lReader(r);
            if (lReader.Chunk() != k) throw survey::EBadBytes("rows of another chunk");
            TTally lTally = lReader.Tally();
            if (fCallbacks.Row) {
                lReader.ForEachRow(fCallbacks.Row);
            } else if (lReader.Rows() != 0) {
                throw survey::EBadBytes("rows not asked for");
            }
            return lTally;
        } catch (const survey::EBadBytes& e) {
            RankFailed(m.Source, std::string("sent damaged rows: ") + e.what());
        }
    }

    TTally RowsPass() {
        fStatus.Phase = TStatus::TPhase::Rows;
        Report(true);
        TTally lTally;
        // ResumeRows can fill lTally and fRowsDone from the checkpoint; the chunk it returns is
        // where handing out starts.
        const uint64_t lFirstChunk = ResumeRows(lTally, fRowsDone);
        fStatus.RowsFinal = lTally.Rows();
        uint64_t lNext = lFirstChunk, lConsumed = lFirstChunk;
        while (lConsumed < fRowChunkEnd) {
            if (fStop.stop_requested()) break;
            // Keeps at most Window() chunks past lConsumed in flight: with lConsumed at 10 and a
            // window of 4, chunks 10 to 13.
            for (int r; lNext < fRowChunkEnd && lNext < lConsumed + Window() && (r = Pick()) >= 0;) {
                Assign(r, TPhase::Rows, lNext++);
            }
            Pump();
            // Hands out each chunk in order while the next one is there; a gap stops the loop
            // until that chunk arrives.
            for (auto lIt = fRows.find(lConsumed); lIt != fRows.end(); lIt = fRows.find(lConsumed)) {
                TRowsResult lResult = std::move(lIt->second);
                fRows.erase(lIt);
                lTally.Merge(HandOut(lResult));
                fRowsDone += fPlan.End(lConsumed) - fPlan.First(lConsumed);
                ++lConsumed;
                fStatus.RowsFinal = lTally.Rows();
                // The chunk count and the tally are stored together, so a resume restarts just
                // after the last chunk handed out.
                fCheckpoint.RowChunks = lConsumed;
                fCheckpoint.Tally = lTally;
                Save(false);
                if (fTestFault.Kills(TPhase::Rows)) {
                    Save(true);
                    TTestFault::Kill();
                }
            }
            Estimate();
            Report(false);
        }
        // The pass was stopped if any row chunk was not handed out.
        fStopped = lConsumed < fRowChunkEnd;
        return lTally;
    }

    const int fRanks;
    const uint64_t fId;
    TOutbox& fOutbox;
    const survey::TRange& fRange;
    const survey::TCallbacks& fCallbacks;
    std::stop_token fStop;
    unsigned fThreads = 1;
    std::vector<TRemote> fRemote;  // by rank; entry 0 unused
    const TTestFault fTestFault;

    std::unique_ptr<survey::TValues> fValues;
    uint64_t fRecords = 0;  // chunks whose record is known
    bool fStepsPassed = false;
    std::vector<TBoundary> fBoundaries;
    // Rows waiting to be handed out, keyed by chunk so that the next chunk in order can be found.
    std::map<uint64_t, TRowsResult> fRows;
    bool fStopped = false;
    // Tasks pushed to the local pool and not yet taken back through Pump.
    uint64_t fLocalOutstanding = 0;

    TStatus fStatus;
    TClock::time_point fLastReport{}, fWorkStart{};
    uint64_t fStepsTotal = 0, fStepsDone = 0, fRowsTotal = 0, fRowsDone = 0;

    // Last: its threads end before anything they read.
    std::optional<TChunkPool> fPool;
};

}  // namespace

TMpiSurvey::TMpiSurvey(int aRanks) : fRanks(aRanks) {}

TMpiSurvey::~TMpiSurvey() {
    try {
        // End can throw from MPI, and a destructor must not let that escape.
        End();
    } catch (const std::exception&) {
        // The job ends anyway; mpirun reports the ranks that do not.
    }
}

survey::TSummary TMpiSurvey::Run(const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                 std::stop_token aStop) {
    // After End the other ranks have said Bye, so no job can run on them.
    if (fEnded) throw std::logic_error("survey: the ranks have ended");
    // Ids start at 1 and grow with each job, so the ranks and OnMessage can tell replies that
    // belong to an older job.
    const uint64_t lId = ++fJobs;
    // The other ranks drop the job however it ends; nothing here waits for
    // them, so a stop is as quick as on one machine.
    const auto lStopRanks = [&] {
        TByteWriter w;
        w.Put(lId);
        for (int r = 1; r < fRanks; ++r) fOutbox.Send(r, kStop, w.Bytes());
        fOutbox.Progress();
    };
    TSummary s;
    try {
        TJob lJob(fRanks, lId, fOutbox, aRange, aCallbacks, std::move(aStop));
        s = lJob.Run();
    } catch (...) {
        // The stop goes out on failure too, and then the exception is rethrown.
        lStopRanks();
        throw;
    }
    lStopRanks();
    return s;
}

void TMpiSurvey::End() {
    if (fEnded) return;
    fEnded = true;
    // Ranks that have not yet sent their Bye.
    std::set<int> lWaiting;
    for (int r = 1; r < fRanks; ++r) {
        fOutbox.Send(r, kEnd, {});
        lWaiting.insert(r);
    }
    // Whatever a rank still sends before its Bye belongs to a job that is
    // over.
    while (!lWaiting.empty()) {
        fOutbox.Progress();
        bool lAny = false;
        while (auto m = TryReceive(MPI_ANY_SOURCE)) {
            lAny = true;
            // Only a Bye matters here; every other message is read and dropped.
            if (m->Tag == kBye) lWaiting.erase(m->Source);
        }
        // Sleeps only when nothing arrived, so a burst of messages is drained without delay.
        if (!lAny) std::this_thread::sleep_for(kPoll);
    }
    // Waits for the remaining sends, the End messages included, to finish.
    fOutbox.Flush();
}

}  // namespace quillomar::mpi
