#include "Convert.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "Source.h"

namespace py = pybind11;

namespace quillomar::python {
namespace {

// A numpy array of aDtype over the vector's memory, which the array's base
// (a capsule) owns from then on.
template <class T>
py::array Adopt(std::vector<T>&& aValues, const py::dtype& aDtype) {
    auto lOwner = std::make_unique<std::vector<T>>(std::move(aValues));
    const auto lSize = static_cast<py::ssize_t>(lOwner->size());
    T* lData = lOwner->data();
    py::capsule lBase(lOwner.get(), [](void* aVector) { delete static_cast<std::vector<T>*>(aVector); });
    lOwner.release();
    return py::array(aDtype, {lSize}, {static_cast<py::ssize_t>(sizeof(T))}, lData, lBase);
}

py::dict CountsToPython(const std::map<int64_t, uint64_t>& aCounts) {
    py::dict d;
    for (const auto& [lValue, lCount] : aCounts) d[py::int_(lValue)] = py::int_(lCount);
    return d;
}

// Text of a message: UTF-8, any byte that is not shown as \xNN.
py::str Text(const std::string& aText) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(aText.data(), static_cast<py::ssize_t>(aText.size()), "backslashreplace"));
}

void Raise(PyObject* aType, const py::object& aValue) { PyErr_SetObject(aType, aValue.ptr()); }

// The Python exception type for an error of the kind aKind.
PyObject* PythonType(TErrorKind aKind) {
    switch (aKind) {
        case TErrorKind::Usage:     // an argument that does not parse
        case TErrorKind::Range:     // an argument out of reach
        case TErrorKind::TooLarge:  // a range beyond the limits
            return PyExc_ValueError;
        case TErrorKind::Failure:
        case TErrorKind::File:
        case TErrorKind::Data:
        case TErrorKind::Checkpoint:
        case TErrorKind::Internal:
            break;
    }
    return PyExc_RuntimeError;
}

// The Python exception for an error of the C++ code, with the message the
// command line shows.
void SetPythonError(const std::exception& aError) {
    if (const auto* lFile = dynamic_cast<const EListFile*>(&aError)) {
        const py::str lText = Text(lFile->what());
        const py::str lPath = FileNameText(lFile->Path());
        switch (lFile->Code()) {
            case 0: return Raise(PyExc_ValueError, lPath + py::str(": ") + lText);
            case kFileNotFound: return Raise(PyExc_FileNotFoundError, py::make_tuple(ENOENT, lText, lPath));
            case kAccessDenied: return Raise(PyExc_PermissionError, py::make_tuple(EACCES, lText, lPath));
            default: return Raise(PyExc_OSError, lPath + py::str(": ") + lText);
        }
    }
    if (const auto* lOwn = dynamic_cast<const Exception*>(&aError)) {
        // A usage error reads as the command line prints it.
        const std::string lText = lOwn->Kind() == TErrorKind::Usage ? std::string(lOwn->what()) : ErrorBoxText(lOwn->Message());
        return Raise(PythonType(lOwn->Kind()), Text(lText));
    }
    PyObject* lType = PyExc_RuntimeError;
    if (dynamic_cast<const std::invalid_argument*>(&aError) || dynamic_cast<const std::length_error*>(&aError)) {
        lType = PyExc_ValueError;  // a caller's argument the code refuses
    } else if (dynamic_cast<const std::bad_alloc*>(&aError)) {
        lType = PyExc_MemoryError;
    }
    Raise(lType, Text(ErrorBoxText(MessageOf(aError))));
}

}  // namespace

py::str FileNameText(const std::string& aName) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeFSDefaultAndSize(aName.data(), static_cast<py::ssize_t>(aName.size())));
}

py::array_t<int64_t> ToArray(std::vector<int64_t>&& aValues) {
    return Adopt(std::move(aValues), py::dtype::of<int64_t>());
}

namespace {

// Puts the columns into aDict as arrays, in their order, under their names.
void PutArrays(py::dict& aDict, std::initializer_list<std::pair<const char*, std::vector<int64_t>*>> aColumns) {
    for (const auto& [lName, lColumn] : aColumns) aDict[lName] = ToArray(std::move(*lColumn));
}

}  // namespace

py::dict ColumnsToPython(TColumns&& c) {
    py::dict d;
    PutArrays(d, {{"index", &c.Index}, {"prime", &c.Prime}, {"difference", &c.Difference}, {"equals", &c.Equals}});
    d["two_down"] = Adopt(std::move(c.TwoDown), py::dtype::of<bool>());
    PutArrays(d, {{"siblings", &c.Siblings}, {"optimum", &c.Optimum}, {"least_positive", &c.LeastPositive}});
    return d;
}

py::dict StreamsToPython(TStreamColumns&& c) {
    py::dict d;
    PutArrays(d, {{"index", &c.Index}, {"prime", &c.Prime}, {"state", &c.State}, {"count", &c.Count}});
    return d;
}

py::dict SummaryToPython(const survey::TSummary& s) {
    // The first prime reaching a largest value: None when nothing was analysed.
    auto lPrime = [&s](int64_t aPrime) -> py::object {
        if (s.Count == 0) return py::none();
        return py::int_(aPrime);
    };
    py::dict d;
    d["range"] = FileNameText(s.Range);
    d["analysed"] = s.Count;
    d["total"] = s.Total;
    d["stopped"] = s.Stopped;
    d["seconds"] = s.Seconds;
    d["largest_abs_difference"] = s.MaxAbsDifference;
    d["largest_abs_difference_prime"] = lPrime(s.MaxAbsDifferencePrime);
    d["difference_counts"] = CountsToPython(s.DifferenceCounts);
    d["largest_equals"] = s.MaxEquals;
    d["largest_equals_prime"] = lPrime(s.MaxEqualsPrime);
    d["normalised_equals"] = s.NormalisedEquals >= 0 ? py::object(py::float_(s.NormalisedEquals)) : py::none();
    d["largest_siblings"] = s.MaxSiblings;
    d["largest_siblings_prime"] = lPrime(s.MaxSiblingsPrime);
    if (s.HasOptimum) {
        d["above_optimum"] = s.AboveOptimum;
        py::list lPrimes;
        for (int64_t p : s.NoOptimumFound) lPrimes.append(p);
        d["no_optimum_found"] = lPrimes;
    } else {
        d["above_optimum"] = py::none();
        d["no_optimum_found"] = py::none();
    }
    d["walks_outside_window"] = s.WalksOutsideWindow;
    // Keyed by the state; None for the walks that never go above 0.
    py::dict lLeast;
    for (const auto& [lState, lCount] : s.LeastPositiveCounts) {
        lLeast[lState == survey::kNoLeastPositive ? py::object(py::none()) : py::object(py::int_(lState))] = py::int_(lCount);
    }
    d["least_positive_counts"] = lLeast;
    py::dict lByParity;
    for (const char* lKey : {"even,^", "even,v", "odd,^", "odd,v"}) {
        const auto lIt = s.DifferenceByParityAndTwo.find(lKey);
        lByParity[lKey] = lIt == s.DifferenceByParityAndTwo.end() ? py::dict() : CountsToPython(lIt->second);
    }
    d["difference_by_parity_and_two"] = lByParity;
    return d;
}

py::dict PansToPython(survey::TPan&& aUpper, survey::TPan&& aLower) {
    py::dict d;
    d["difference"] = aUpper.Sum - aLower.Sum;
    d["upper_sum"] = aUpper.Sum;
    d["lower_sum"] = aLower.Sum;
    d["upper"] = ToArray(std::move(aUpper.Primes));
    d["lower"] = ToArray(std::move(aLower.Primes));
    return d;
}

py::dict FlowToPython(TFlow&& aFlow) {
    py::dict d = PansToPython(std::move(aFlow.Upper), std::move(aFlow.Lower));
    d["prime"] = aFlow.Prime;
    d["index"] = aFlow.Index;
    d["pure"] = py::str(aFlow.Pure);
    d["equals"] = aFlow.Equals;
    return d;
}

void RegisterErrors() {
    py::register_exception_translator([](std::exception_ptr aError) {
        try {
            if (aError) std::rethrow_exception(aError);
        } catch (const py::builtin_exception&) {
            throw;  // pybind11's own: it translates them
        } catch (const py::error_already_set&) {
            throw;  // a Python error already
        } catch (const std::exception& e) {
            SetPythonError(e);
        }
    });
}

}  // namespace quillomar::python
