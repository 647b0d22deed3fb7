// The worker threads of the survey's parallel work: as many as asked for,
// but never more than there are tasks to share (and at least one), joined
// through their futures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <future>
#include <vector>

namespace quillomar::survey {

// The threads aTasks tasks take when aThreads are allowed.
inline unsigned ThreadsFor(unsigned aThreads, uint64_t aTasks) {
    return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(aThreads, aTasks)));
}

class TWorkers {
public:
    // Starts ThreadsFor(aThreads, aTasks) threads, each running aWork().
    template <class TWork>
    TWorkers(unsigned aThreads, uint64_t aTasks, const TWork& aWork) {
        const unsigned n = ThreadsFor(aThreads, aTasks);
        fThreads.reserve(n);
        for (unsigned t = 0; t < n; ++t) fThreads.push_back(std::async(std::launch::async, aWork));
    }
    // Waits for the threads still running; their exceptions are dropped.
    ~TWorkers() {
        for (auto& f : fThreads) {
            if (f.valid()) f.wait();
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    unsigned Count() const noexcept { return static_cast<unsigned>(fThreads.size()); }

    // Waits for every thread; then the first exception of one passes on.
    void Join() {
        for (auto& f : fThreads) {
            if (f.valid()) f.wait();
        }
        for (auto& f : fThreads) {
            if (f.valid()) f.get();
        }
    }

private:
    std::vector<std::future<void>> fThreads;
};

}  // namespace quillomar::survey
