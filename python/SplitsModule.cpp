// quillomar._core.splits: the optimal splits counted for the Python package.
// The count runs on a thread of its own (TBackground); the counts come back
// as Python ints, made from their decimal digits once the count has ended.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "Background.h"
#include "Source.h"
#include "Splits.h"

namespace py = pybind11;

namespace quillomar::python {

namespace {

// Copies the values into a new one-dimensional NumPy array of the same length; an empty vector
// gives an empty array.
py::array_t<int64_t> Column(const std::vector<int64_t>& aValues) {
    py::array_t<int64_t> r(static_cast<py::ssize_t>(aValues.size()));
    std::copy(aValues.begin(), aValues.end(), r.mutable_data());
    return r;
}

// (columns, summary) of the rows aFirst … aLast (0: through the last) of
// the range's values.
py::tuple SplitsOf(TSource& aSource, uint64_t aFirst, uint64_t aLast, py::object aProgress) {
    // The columns are gathered in plain vectors while the count runs, and become Python objects
    // only after the background block has closed.
    std::vector<int64_t> lN, lValue, lOptimum, lDigits;
    std::vector<std::string> lSplits;
    std::vector<double> lRatio;
    splits::TSplitsResult lResult;
    {
        TBackground lBackground(std::move(aProgress));
        const survey::TCallbacks lSurveyCallbacks = lBackground.Callbacks();
        splits::TSplitsCallbacks lCallbacks;
        // Row is called once for each finished row, in ascending n; the count is kept as decimal
        // text, whose length is the digits column.
        lCallbacks.Row = [&](const splits::TSplitsRow& aRow) {
            lN.push_back(static_cast<int64_t>(aRow.N));
            lValue.push_back(aRow.Value);
            lOptimum.push_back(aRow.Optimum);
            lSplits.push_back(aRow.Splits.get_str());
            lDigits.push_back(static_cast<int64_t>(lSplits.back().size()));
            lRatio.push_back(splits::NormalRatio(aRow));
        };
        if (lSurveyCallbacks.Status) {
            // The fraction goes to Progress in millionths, so 0.25 becomes 250000 of 1000000; a
            // fraction of 1 or more marks the phase Done.
            lCallbacks.Status = [&lSurveyCallbacks](const splits::TSplitsStatus& aStatus) {
                constexpr uint64_t kUnits = 1'000'000;
                lSurveyCallbacks.Progress(static_cast<uint64_t>(aStatus.Fraction * kUnits), kUnits);
                survey::TStatus lStatus;
                lStatus.Phase = aStatus.Fraction >= 1 ? survey::TStatus::TPhase::Done : survey::TStatus::TPhase::Rows;
                lStatus.Fraction = aStatus.Fraction;
                lStatus.RowsFinal = aStatus.RowsFinal;
                lStatus.RowsTotal = aStatus.RowsTotal;
                lSurveyCallbacks.Status(lStatus);
            };
        }
        // The list file is read on the background thread, so a stop can cut the reading short, and
        // a stop after it returns before counting. A list range counts its own values; any other
        // range counts the first Range.Count primes.
        lBackground.Start([&](std::stop_token aStop) {
            aSource.Load(aStop);
            if (aStop.stop_requested()) return;
            std::vector<int64_t> lValues;
            if (aSource.Range.Kind == survey::TRange::TKind::List) {
                lValues.assign(aSource.Range.List.begin(), aSource.Range.List.end());
            } else {
                lValues = splits::FirstPrimes(aSource.Range.Count);
            }
            splits::TSplitsOptions lOptions;
            lOptions.First = aFirst;
            lOptions.Last = aLast;
            lOptions.Threads = aSource.Range.Threads;
            lResult = splits::CountSplits(lValues, lOptions, lCallbacks, aStop);
        });
        lBackground.Wait([] { return false; });
    }
    // PyLong_FromString in base 10 turns each decimal string into a Python int of any size;
    // reinterpret_steal takes over the new reference.
    py::list lCounts(lSplits.size());
    for (size_t i = 0; i < lSplits.size(); ++i) {
        lCounts[i] = py::reinterpret_steal<py::object>(PyLong_FromString(lSplits[i].c_str(), nullptr, 10));
    }
    py::dict lColumns;
    lColumns["n"] = Column(lN);
    lColumns["value"] = Column(lValue);
    lColumns["optimum"] = Column(lOptimum);
    lColumns["splits"] = lCounts;
    lColumns["digits"] = Column(lDigits);
    py::array_t<double> lRatios(static_cast<py::ssize_t>(lRatio.size()));
    std::copy(lRatio.begin(), lRatio.end(), lRatios.mutable_data());
    lColumns["normal_ratio"] = lRatios;
    py::dict lSummary;
    // rows below total means the count ended early; CountSplits reports this as stopped.
    lSummary["rows"] = lResult.Rows;
    lSummary["total"] = lResult.RowsTotal;
    lSummary["stopped"] = lResult.Stopped;
    lSummary["seconds"] = lResult.Seconds;
    lSummary["moduli"] = lResult.Moduli;
    lSummary["threads"] = lResult.Threads;
    lSummary["memory_bound_bytes"] = lResult.PeakBytes;
    return py::make_tuple(lColumns, lSummary);
}

}  // namespace

void RegisterSplits(py::module_& m) {
    m.attr("SPLITS_COUNT_LIMIT") = splits::kMaxPrimes;
    // last 0 counts through the last value of the range; first must be at least 1 and at most
    // last.
    m.def("splits", &SplitsOf, py::arg("range"), py::arg("first"), py::arg("last"), py::arg("progress"),
          "(columns, summary) of the optimal splits of the range's first values.");
}

}  // namespace quillomar::python
