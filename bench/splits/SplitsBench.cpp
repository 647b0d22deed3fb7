// Times one count of the optimal splits of the first COUNT primes and prints
// its wall and processor time, its peak memory against the arrays' bound,
// the load average and the last row's count.
//
// bench_splits (direct | modular) COUNT [THREADS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Splits.h"

int main(int argc, char** argv) {
    using namespace quillomar::splits;
    if (argc < 3 || (std::string_view(argv[1]) != "direct" && std::string_view(argv[1]) != "modular")) {
        std::fprintf(stderr, "usage: bench_splits (direct | modular) COUNT [THREADS]\n");
        return 2;
    }
    const bool lDirect = std::string_view(argv[1]) == "direct";
    const uint64_t lCount = std::strtoull(argv[2], nullptr, 10);
    const unsigned lThreads = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    double lLoad[3] = {};
    getloadavg(lLoad, 3);

    const std::vector<int64_t> lPrimes = FirstPrimes(lCount);
    TSplitsRow lLast;
    const TSplitsOptions lOptions{1, 0, lDirect ? TMethod::Direct : TMethod::Modular, lThreads};
    const TSplitsResult r = CountSplits(lPrimes, lOptions, {[&lLast](const TSplitsRow& aRow) { lLast = aRow; }, {}});

    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    const double lCpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                        static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    const std::string lDigits = lLast.Splits.get_str();
    std::printf("%s, first %llu primes, %u thread(s)%s: %.1f s wall, %.1f s processor, peak %.0f MiB "
                "(arrays at most %.0f MiB); load %.2f before; row %llu: %zu digits, %.12s...\n",
                lDirect ? "direct" : "modular", static_cast<unsigned long long>(lCount), r.Threads,
                lDirect ? "" : (", " + std::to_string(r.Moduli) + " moduli").c_str(), r.Seconds, lCpu,
                static_cast<double>(u.ru_maxrss) / 1024, static_cast<double>(r.PeakBytes) / (1 << 20), lLoad[0],
                static_cast<unsigned long long>(lLast.N), lDigits.size(), lDigits.c_str());
    return 0;
}
