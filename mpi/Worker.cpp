/*
 * Serves rank 0 on a rank other than 0. Serve polls for messages and holds at most one TJob, whose
 * values are counted on a thread of its own before Ready is sent and its tasks go to a TChunkPool.
 * Finished chunks go back as results. Rows tasks bring the neighbouring boundaries, which are kept
 * once per chunk with a count of the tasks that read them.
 */
#include "Worker.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "Bytes.h"
#include "ChunkPool.h"
#include "Errors.h"
#include "Messages.h"
#include "Mpi.h"
#include "Protocol.h"
#include "StopSignals.h"
#include "TestFault.h"
#include "Values.h"

namespace quillomar::mpi {
namespace {

using survey::TByteReader;
using survey::TByteWriter;

// One survey as this rank takes part in it.
struct TJob {
    uint64_t Id = 0;
    survey::TRange Range;  // the values of a list refer to it
    bool KeepRows = false;
    unsigned Threads = 1;
    std::stop_source CountStop;
    std::future<std::unique_ptr<survey::TValues>> Counting;
    std::unique_ptr<survey::TValues> Values;
    survey::TPlan Plan;
    // The boundaries of the chunks next to the rows tasks at hand, and how
    // many of those tasks read each.
    std::vector<survey::TBoundary> Boundaries;
    std::vector<uint32_t> Readers;
    std::unique_ptr<TChunkPool> Pool;

    TJob() = default;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;
    // The counting task reads this job through a raw pointer, so it is stopped and waited for
    // before any member goes; the pool goes first.
    ~TJob() {
        Pool.reset();
        CountStop.request_stop();
        if (Counting.valid()) Counting.wait();
    }
};

class TWorker {
public:
    explicit TWorker(int aRank) : fTestFault(aRank) {}

    void Serve() {
        for (;;) {
            fOutbox.Progress();
            if (const int lSignal = TakePendingStopSignal(); lSignal != 0) {
                TByteWriter w;
                w.Put<uint32_t>(static_cast<uint32_t>(lSignal));
                // Rank 0 stops the survey as for a signal of its own; this rank drops its job but
                // keeps serving until End.
                fOutbox.Send(0, kSignalled, std::move(w.Bytes()));
                fJob.reset();
            }
            bool lEnd = false;
            while (auto m = TryReceive(0)) {
                if (m->Tag == kEnd) {
                    lEnd = true;
                    break;
                }
                Handle(*m);
            }
            if (lEnd) break;
            if (!fJob) {
                std::this_thread::sleep_for(kPoll);
                continue;
            }
            try {
                Advance();
            } catch (const std::exception& e) {
                // A failure of the job, in counting or in a chunk, is reported as Failed and drops
                // the job.
                Fail(fJob->Id, MessageOf(e));
            }
        }
        // The job goes first and queued sends are flushed, so Bye is sent only once the earlier
        // sends are through.
        fJob.reset();
        fOutbox.Flush();
        fOutbox.Send(0, kBye, {});
        fOutbox.Flush();
    }

private:
    void Handle(const TMessage& m) {
        TByteReader r(m.Bytes.data(), m.Bytes.size());
        uint64_t lId = 0;
        try {
            // Every message handled here starts with the job's number; if even that cannot be
            // read, Failed is sent with 0.
            lId = r.Get<uint64_t>();
            if (m.Tag == kJob) {
                // A new job replaces the one at hand, whose destructor stops its counting.
                fJob.reset();
                Start(lId, r);
                return;
            }
            if (!fJob || fJob->Id != lId) return;  // of a job dropped
            if (m.Tag == kStop) {
                fJob.reset();
            } else if (m.Tag == kTask) {
                Take(r);
            }
        } catch (const std::exception& e) {
            Fail(lId, MessageOf(e));
        }
    }

    void Start(uint64_t aId, TByteReader& r) {
        auto j = std::make_unique<TJob>();
        j->Id = aId;
        j->Range = survey::ReadRange(r);
        j->KeepRows = r.Get<uint8_t>() != 0;
        // A Threads of 0 means one per hardware thread, and at least 1, since hardware_concurrency
        // may report 0.
        j->Threads = j->Range.Threads != 0 ? j->Range.Threads : std::max(1u, std::thread::hardware_concurrency());
        TJob* p = j.get();
        // Counting runs apart so that Serve keeps handling messages meanwhile; Advance picks up
        // its result.
        j->Counting = std::async(std::launch::async, [p] {
            return survey::MakeValues(p->Range, p->Threads, {}, p->CountStop.get_token());
        });
        fJob = std::move(j);
    }

    void Take(TByteReader& r) {
        TJob& j = *fJob;
        // The pool exists only once Ready has been sent, so a task before then breaks the
        // protocol.
        if (!j.Pool) throw std::logic_error("a task before the values were counted");
        const auto lPhase = static_cast<TPhase>(r.Get<uint8_t>());
        const auto k = r.Get<uint64_t>();
        if (k >= j.Plan.Chunks()) throw survey::EBadBytes("a task beyond the chunks");
        TChunkPool::TTask lTask{lPhase, k};
        if (lPhase == TPhase::Rows) {
            lTask.First = r.Get<uint64_t>();
            lTask.Last = r.Get<uint64_t>();
            const bool lBelow = r.Get<uint8_t>() != 0;
            // The flag must be set exactly when k > 0, because chunk 0 has no boundary below it.
            if (lBelow != (k > 0)) throw survey::EBadBytes("a task without its boundaries");
            if (k > 0) Keep(k - 1, survey::ReadBoundary(r));
            Keep(k, survey::ReadBoundary(r));
        } else if (lPhase != TPhase::Steps) {
            throw survey::EBadBytes("a task of no phase");
        }
        j.Pool->Push(lTask);
    }

    // Boundary k for one more task; set when no task reads it.
    void Keep(uint64_t k, survey::TBoundary aBoundary) {
        TJob& j = *fJob;
        // Boundary k is read by the rows tasks k and k+1. The first Keep stores it and counts 0→1,
        // the second only counts 1→2, and two Releases bring it to 0 and clear it.
        if (j.Readers[k]++ == 0) j.Boundaries[k] = std::move(aBoundary);
    }
    void Release(uint64_t k) {
        TJob& j = *fJob;
        if (--j.Readers[k] == 0) j.Boundaries[k] = survey::TBoundary{};
    }

    // Waits up to a poll's time for the values or for results, and sends
    // what came.
    void Advance() {
        TJob& j = *fJob;
        if (!j.Pool) {
            // Until counting ends, each Advance waits at most one poll, so Serve still reads
            // messages.
            if (j.Counting.wait_for(kPoll) != std::future_status::ready) return;
            j.Values = j.Counting.get();
            if (!j.Values) return;  // stopped
            const uint64_t n = j.Values->Size();
            j.Plan = survey::TPlan{n, j.Range.ChunkSize != 0 ? j.Range.ChunkSize : survey::DefaultChunk(n)};
            j.Boundaries.resize(j.Plan.Chunks());
            j.Readers.assign(j.Plan.Chunks(), 0);
            j.Pool = std::make_unique<TChunkPool>(*j.Values, j.Plan, j.KeepRows, j.Threads);
            j.Pool->SetBoundaries(&j.Boundaries);
            TByteWriter w;
            w.Put(j.Id);
            w.Put<uint32_t>(j.Pool->Threads());
            w.Put(n);
            w.Put(j.Plan.Chunk);
            // Ready tells rank 0 the pool's thread count, the number of values and the chunk size.
            fOutbox.Send(0, kReady, std::move(w.Bytes()));
            return;
        }
        for (auto& d : j.Pool->Take(kPoll)) {
            const uint64_t k = d.Task.Chunk;
            if (d.Task.Phase == TPhase::Rows) {
                // The release comes before any error is rethrown, so each boundary's count falls
                // for every rows task that finished, failed or not.
                if (k > 0) Release(k - 1);
                Release(k);
            }
            if (d.Error) std::rethrow_exception(d.Error);
            // Under the test fault this throws bad_alloc, so Failed is sent for this chunk instead
            // of its result.
            fTestFault.Fail();
            TByteWriter w;
            w.Put(j.Id);
            w.Put(static_cast<uint8_t>(d.Task.Phase));
            w.Put(k);
            if (d.Record) d.Record->Write(w);
            if (d.Rows) survey::WriteChunkRows(w, *d.Rows);
            fOutbox.Send(0, kResult, std::move(w.Bytes()));
            if (fTestFault.Kills(d.Task.Phase)) {
                fOutbox.Flush();
                TTestFault::Kill();
            }
        }
    }

    // Tells rank 0 and drops the job.
    void Fail(uint64_t aId, const std::string& aWhat) {
        TByteWriter w;
        w.Put(aId);
        w.PutString(aWhat);
        fOutbox.Send(0, kFailed, std::move(w.Bytes()));
        fJob.reset();
    }

    const TTestFault fTestFault;
    TOutbox fOutbox;
    std::unique_ptr<TJob> fJob;
};

}  // namespace

void ServeSurveys(int aRank) {
    TWorker lWorker(aRank);
    lWorker.Serve();
}

}  // namespace quillomar::mpi
