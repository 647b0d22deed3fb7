// quillomar._core: the survey, the partition, the flows and the siblings for
// the Python package. Every call runs the C++ work on a thread of its own
// (TBackground): the GIL is released meanwhile and Ctrl-C stops the work.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>

#include "Background.h"
#include "Columns.h"
#include "Convert.h"
#include "Flows.h"
#include "Options.h"
#include "IntConvert.h"
#include "Errors.h"
#include "Source.h"
#include "Survey.h"
#include "Version.h"

namespace py = pybind11;

namespace quillomar::python {

// quillomar._core.splits (SplitsModule.cpp).
void RegisterSplits(py::module_& m);

namespace {

// Runs aWork on a worker thread and waits for it (see TBackground).
void RunInBackground(const TBackground::TWork& aWork, py::object aProgress = py::none()) {
    TBackground lBackground(std::move(aProgress));
    lBackground.Start(aWork);
    lBackground.Wait([] { return false; });
}

// The rows of a complete survey as numpy arrays, and its summary.
py::tuple SurveyRows(TSource& aSource, py::object aProgress) {
    TColumns lColumns;
    survey::TSummary lSummary;
    std::exception_ptr lRowError;
    {
        TBackground lBackground(std::move(aProgress));
        survey::TCallbacks lCallbacks = lBackground.Callbacks();
        // A row that does not fit in memory stops the survey; its error is
        // raised once the survey has returned.
        lCallbacks.Row = [&](const survey::TRow& aRow) {
            if (lRowError) return;
            try {
                lColumns.Add(aRow);
            } catch (...) {
                lRowError = std::current_exception();
                lBackground.RequestStop();
            }
        };
        lBackground.Start([&](std::stop_token aStop) {
            aSource.Load(aStop);
            if (aStop.stop_requested()) return;
            lSummary = survey::Survey(aSource.Range, lCallbacks, aStop);
            if (lRowError) std::rethrow_exception(lRowError);
        });
        lBackground.Wait([] { return false; });
    }
    return py::make_tuple(ColumnsToPython(std::move(lColumns)), SummaryToPython(lSummary));
}

py::dict SurveySummary(TSource& aSource, py::object aProgress) {
    survey::TSummary lSummary;
    {
        TBackground lBackground(std::move(aProgress));
        const survey::TCallbacks lCallbacks = lBackground.Callbacks();
        lBackground.Start([&](std::stop_token aStop) {
            aSource.Load(aStop);
            if (aStop.stop_requested()) return;
            lSummary = survey::Survey(aSource.Range, lCallbacks, aStop);
        });
        lBackground.Wait([] { return false; });
    }
    return SummaryToPython(lSummary);
}

// The streams of every aEvery-th row of a complete survey.
py::dict SurveyStreams(TSource& aSource, uint64_t aEvery, py::object aProgress) {
    TStreamColumns lColumns;
    {
        TBackground lBackground(std::move(aProgress));
        survey::TCallbacks lCallbacks = lBackground.Callbacks();
        std::shared_ptr<const survey::TRowSource> lRowSource;
        lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aRows) { lRowSource = std::move(aRows); };
        lBackground.Start([&](std::stop_token aStop) {
            aSource.Load(aStop);
            if (aStop.stop_requested()) return;
            const survey::TSummary lSummary = survey::Survey(aSource.Range, lCallbacks, aStop);
            if (aStop.stop_requested() || !lRowSource || lSummary.Count == 0) return;
            const uint64_t lFirst = std::max<uint64_t>(1, aSource.Range.FirstRow);
            lRowSource->Streams(lFirst, lFirst + lSummary.Count - 1, aEvery,
                                [&](uint64_t i, int64_t p, int64_t aState, uint64_t aCount) {
                                    lColumns.Index.push_back(static_cast<int64_t>(i));
                                    lColumns.Prime.push_back(p);
                                    lColumns.State.push_back(aState);
                                    lColumns.Count.push_back(static_cast<int64_t>(aCount));
                                },
                                aStop);
        });
        lBackground.Wait([] { return false; });
    }
    return StreamsToPython(std::move(lColumns));
}

// The rows of one survey in chunks of at most a given number of rows. The
// survey runs on the worker and hands full chunks over a queue of at most
// kQueued; a full queue holds the survey back until a chunk is taken.
class TChunks {
public:
    static constexpr size_t kQueued = 2;

    // aSource outlives the chunks. Returns once the list is read: its
    // errors are raised here.
    TChunks(TSource& aSource, uint64_t aRows, py::object aProgress)
        : fSource(aSource), fRows(aRows), fBackground(std::move(aProgress)) {
        fCallbacks = fBackground.Callbacks();
        fCallbacks.Row = [this](const survey::TRow& aRow) { Take(aRow); };
        fBackground.Start([this](std::stop_token aStop) {
            fStop = aStop;
            fSource.Load(aStop);
            {
                std::lock_guard lLock(fBackground.Mutex());
                fLoaded = true;
            }
            fBackground.Changed().notify_all();
            if (aStop.stop_requested()) return;
            const survey::TSummary lSummary = survey::Survey(fSource.Range, fCallbacks, aStop);
            if (fRowError) std::rethrow_exception(fRowError);
            if (!aStop.stop_requested()) {
                std::lock_guard lLock(fBackground.Mutex());
                fSummary = lSummary;
            }
            if (fFilling.Size() > 0) Push();
        });
        fBackground.Wait([this] { return fLoaded; });
        // The caller works between chunks: progress keeps coming meanwhile.
        fBackground.StartTicker();
    }

    // The summary of the survey once it has run to its end; None before,
    // or when it was stopped.
    py::object Summary() {
        std::optional<survey::TSummary> lSummary;
        {
            std::lock_guard lLock(fBackground.Mutex());
            lSummary = fSummary;
        }
        if (!lSummary) return py::none();
        return SummaryToPython(*lSummary);
    }

    // The next chunk's columns; StopIteration after the last. One thread
    // at a time: a call while another thread's is under way is refused.
    py::dict Next() {
        const TOneCaller lCaller(fBusy);
        if (fClosed || !fBackground.Wait([this] { return !fQueue.empty(); })) throw py::stop_iteration();
        TColumns lChunk;
        {
            std::lock_guard lLock(fBackground.Mutex());
            lChunk = std::move(fQueue.front());
            fQueue.pop_front();
        }
        fBackground.Changed().notify_all();
        return ColumnsToPython(std::move(lChunk));
    }

    // Stops the survey; the iteration ends.
    void Close() {
        const TOneCaller lCaller(fBusy);
        fClosed = true;
        fBackground.Stop();
    }

private:
    // Marks a call under way for its life; ValueError when one is, as a
    // generator refuses to run twice at once.
    class TOneCaller {
    public:
        explicit TOneCaller(std::atomic<bool>& aBusy) : fBusy(aBusy) {
            if (fBusy.exchange(true)) throw py::value_error("the chunks are being taken by another thread");
        }
        ~TOneCaller() { fBusy.store(false); }
        TOneCaller(const TOneCaller&) = delete;
        TOneCaller& operator=(const TOneCaller&) = delete;

    private:
        std::atomic<bool>& fBusy;
    };

    // On the worker:
    void Take(const survey::TRow& aRow) {
        if (fRowError) return;
        // A chunk that does not fit in memory stops the survey; its error is
        // raised once the survey has returned.
        try {
            if (fFilling.Size() == 0) fFilling.Reserve(std::min<uint64_t>(fRows, uint64_t{1} << 16));
            fFilling.Add(aRow);
        } catch (...) {
            fRowError = std::current_exception();
            fBackground.RequestStop();
            return;
        }
        if (fFilling.Size() == fRows) Push();
    }
    void Push() {
        std::unique_lock lLock(fBackground.Mutex());
        fBackground.Changed().wait(lLock, [this] { return fQueue.size() < kQueued || fStop.stop_requested(); });
        if (!fStop.stop_requested()) fQueue.push_back(std::move(fFilling));
        fFilling = TColumns{};
        lLock.unlock();
        fBackground.Changed().notify_all();
    }

    TSource& fSource;
    const uint64_t fRows;
    bool fClosed = false;
    std::atomic<bool> fBusy{false};  // a call of Next or Close under way
    survey::TCallbacks fCallbacks;
    std::stop_token fStop;  // the worker's
    TColumns fFilling;      // the worker's
    std::exception_ptr fRowError;  // the worker's
    // Guarded by fBackground.Mutex():
    bool fLoaded = false;
    std::deque<TColumns> fQueue;
    std::optional<survey::TSummary> fSummary;
    // Last: its end stops and joins the worker before the rest goes.
    TBackground fBackground;
};

py::dict PartitionOf(uint64_t aPrime) {
    survey::TPartition lPartition;
    RunInBackground([&](std::stop_token) { lPartition = survey::Partition(aPrime); });
    py::dict d;
    d["greedy"] = PansToPython(std::move(lPartition.GreedyUpper), std::move(lPartition.GreedyLower));
    d["optimal"] = PansToPython(std::move(lPartition.OptimalUpper), std::move(lPartition.OptimalLower));
    return d;
}

// None when the values do not hold aPrime.
py::object FlowOf(TSource* aSource, int64_t aPrime) {
    std::optional<TFlow> lFlow;
    RunInBackground([&](std::stop_token aStop) {
        if (aSource) aSource->Load(aStop);
        lFlow = Flow(aSource, aPrime, aStop);
    });
    if (!lFlow) return py::none();
    return FlowToPython(std::move(*lFlow));
}

py::array_t<int64_t> SiblingsOf(TSource& aSource, int64_t aPrime) {
    std::vector<int64_t> lSiblings;
    RunInBackground([&](std::stop_token aStop) {
        aSource.Load(aStop);
        lSiblings = Siblings(aSource, aPrime, aStop);
    });
    return ToArray(std::move(lSiblings));
}

const char* PhaseName(survey::TStatus::TPhase aPhase) {
    using TPhase = survey::TStatus::TPhase;
    switch (aPhase) {
        case TPhase::Counting: return "counting";
        case TPhase::Steps: return "steps";
        case TPhase::Join: return "join";
        case TPhase::Rows: return "rows";
        case TPhase::Done: return "done";
    }
    return "";
}

}  // namespace
}  // namespace quillomar::python

PYBIND11_MODULE(_core, m) {
    using namespace quillomar;
    using namespace quillomar::python;
    m.doc() = "The C++ part of the quillomar package; use the functions of quillomar itself.";
    m.attr("__version__") = std::string(kVersion);
    m.attr("PARTITION_LIMIT") = survey::kPartitionLimit;
    RegisterErrors();

    py::class_<TProgressView>(m, "Progress", "Where a survey is, as a progress callback receives it.")
        .def_readonly("done", &TProgressView::Done, "units of work done")
        .def_readonly("total", &TProgressView::Total, "units of work of the whole survey")
        .def_property_readonly("fraction", &TProgressView::Fraction, "share of the work done, 0 to 1")
        .def_property_readonly(
            "phase",
            [](const TProgressView& v) -> py::object {
                if (!v.HasStatus) return py::none();
                return py::str(PhaseName(v.Status.Phase));
            },
            "'counting', 'steps', 'join', 'rows' or 'done'; None when the survey does not say")
        .def_property_readonly(
            "rows_final",
            [](const TProgressView& v) -> py::object {
                return v.HasStatus ? py::int_(v.Status.RowsFinal) : py::object(py::none());
            },
            "rows whose values are final; None when the survey does not say")
        .def_property_readonly(
            "rows_total",
            [](const TProgressView& v) -> py::object {
                return v.HasStatus ? py::int_(v.Status.RowsTotal) : py::object(py::none());
            },
            "rows the survey produces; None when the survey does not say")
        .def_property_readonly(
            "seconds_left",
            [](const TProgressView& v) -> py::object {
                if (!v.HasStatus || v.Status.SecondsLeft < 0) return py::none();
                return py::float_(v.Status.SecondsLeft);
            },
            "estimated seconds left; None when not known")
        .def("__repr__", [](const TProgressView& v) {
            return "Progress(done=" + std::to_string(v.Done) + ", total=" + std::to_string(v.Total) +
                   ", fraction=" + std::to_string(v.Fraction()) + ")";
        });

    py::class_<TSource>(m, "Range", "The values of a call: a range of primes or a list.")
        .def(py::init<>())
        .def(
            "option", [](TSource& s, const std::string& aFlag, const std::string& aValue) { s.Option(aFlag, aValue); },
            py::arg("flag"), py::arg("value"),
             "Applies an option of quillomar-cli survey (\"--count\", \"5\"), with its messages (ValueError).")
        .def(
            "set_list",
            [](TSource& s, py::array_t<int32_t, py::array::c_style> aValues) {
                s.SetList(std::vector<int32_t>(aValues.data(), aValues.data() + aValues.size()));
            },
            "The values, as 32-bit integers.")
        .def("check", &TSource::Check, "Checks the options together, as the command line does (ValueError).")
        .def_property_readonly("name", [](const TSource& s) { return FileNameText(survey::RangeName(s.Range)); })
;
    m.def(
        "survey_options",
        [] {
            py::list lOptions;
            for (const survey::TSurveyOption& o : survey::SurveyOptions()) {
                lOptions.append(py::make_tuple(std::string(o.Flag), std::string(o.ValueName), std::string(o.Help)));
            }
            return lOptions;
        },
        "The options of quillomar-cli survey as (flag, value name, help).");
    m.def(
        "whole_number",
        [](const std::string& aText, const std::string& aName, uint64_t aLeast, uint64_t aMost) {
            return survey::ParseWholeNumber(aText, aName, aLeast, aMost);
        },
        py::arg("text"), py::arg("name"), py::arg("least"), py::arg("most"),
        "A whole number as the command line takes it, with its messages (ValueError).");

    m.def("survey", &SurveyRows, py::arg("range"), py::arg("progress"),
          "(columns, summary) of the survey of the range.");
    m.def("streams", &SurveyStreams, py::arg("range"), py::arg("every"), py::arg("progress"),
          "The states of the later walks before every every-th row, as columns.");
    m.def("summary", &SurveySummary, py::arg("range"), py::arg("progress"), "The summary of the survey of the range.");
    py::class_<TChunks>(m, "Chunks", "The survey's columns, chunk by chunk.")
        .def(py::init<TSource&, uint64_t, py::object>(), py::arg("range"), py::arg("rows"), py::arg("progress"),
             py::keep_alive<1, 2>())
        .def("__iter__", [](py::object aSelf) { return aSelf; })
        .def("__next__", &TChunks::Next)
        .def("close", &TChunks::Close)
        .def("summary", &TChunks::Summary, "The summary once the survey has run to its end, else None.");
    m.def("partition", &PartitionOf, py::arg("prime"), "The greedy pans and an optimal split, as dicts.");
    m.def("flow", &FlowOf, py::arg("range").none(true), py::arg("prime"),
          "The step of one prime, as a dict; None when the range does not hold it.");
    m.def("siblings", &SiblingsOf, py::arg("range"), py::arg("prime"), "The sibling values of one prime.");
    m.def(
        "convert_error_message", [](const std::string& aText) { return ErrorBoxText(ConvertErrorMessage(aText)); },
        "The loader's message for a piece that is not a 32-bit integer.");
    RegisterSplits(m);
}
