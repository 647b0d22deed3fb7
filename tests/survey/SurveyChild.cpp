// A survey in a process of its own, for the tests that kill it: the first
// COUNT primes in chunks of CHUNK, checkpointed into FILE at every chance.
// Each progress report is a line "P" (the phase's number) on standard output,
// written at once; at the end a line with the summary and a hash of the rows.
#include <cstdio>
#include <string>

#include "Survey.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    using namespace quillomar::survey;
    TRange lRange;
    lRange.Count = std::stoull(argv[1]);
    lRange.ChunkSize = std::stoull(argv[2]);
    lRange.Checkpoint = argv[3];
    lRange.CheckpointEvery = 1e-9;
    lRange.Threads = 2;
    TCallbacks lCallbacks;
    uint64_t lHash = 1469598103934665603ULL, lRows = 0;
    const auto lMix = [&](uint64_t x) { lHash = (lHash ^ x) * 1099511628211ULL; };
    lCallbacks.Row = [&](const TRow& r) {
        ++lRows;
        for (uint64_t x : {r.Index, static_cast<uint64_t>(r.Prime), static_cast<uint64_t>(r.Difference), r.Equals,
                           static_cast<uint64_t>(r.Two), r.Siblings, static_cast<uint64_t>(r.Optimum)}) {
            lMix(x);
        }
    };
    lCallbacks.Status = [](const TStatus& s) {
        std::printf("%d\n", static_cast<int>(s.Phase));
        std::fflush(stdout);
    };
    const TSummary s = Survey(lRange, lCallbacks);
    std::printf("end %llu %llu %d %lld %lld %llu %lld %llu %llu %lld %llu %016llx", static_cast<unsigned long long>(s.Count),
                static_cast<unsigned long long>(s.Total), s.Stopped ? 1 : 0, static_cast<long long>(s.MaxAbsDifference),
                static_cast<long long>(s.MaxAbsDifferencePrime), static_cast<unsigned long long>(s.MaxEquals),
                static_cast<long long>(s.MaxEqualsPrime), static_cast<unsigned long long>(s.AboveOptimum),
                static_cast<unsigned long long>(s.MaxSiblings), static_cast<long long>(s.MaxSiblingsPrime),
                static_cast<unsigned long long>(lRows), static_cast<unsigned long long>(lHash));
    for (const auto& [c, m] : s.DifferenceByParityAndTwo) {
        for (const auto& [d, n] : m) std::printf(" %s:%lld:%llu", c.c_str(), static_cast<long long>(d), static_cast<unsigned long long>(n));
    }
    std::printf("\n");
    return 0;
}
