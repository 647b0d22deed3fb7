// The C++ results as Python objects, and the C++ errors as Python
// exceptions with the messages the command line shows.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "Columns.h"
#include "Flows.h"
#include "Survey.h"

namespace quillomar::python {

// A file name (or a range's name, which may be one) as Python decodes
// file names.
pybind11::str FileNameText(const std::string& aName);

// A numpy array that takes over the vector's memory.
pybind11::array_t<int64_t> ToArray(std::vector<int64_t>&& aValues);

// The columns as numpy arrays, by name: index, prime, difference, equals,
// two_down (bool), siblings, optimum, least_positive.
pybind11::dict ColumnsToPython(TColumns&& aColumns);

// The streams as numpy arrays: index, prime, state, count.
pybind11::dict StreamsToPython(TStreamColumns&& aColumns);

// The summary with the keys of quillomar-cli survey --json, the difference
// counts keyed by int, and difference_by_parity_and_two.
pybind11::dict SummaryToPython(const survey::TSummary& aSummary);

// difference, upper, lower, upper_sum, lower_sum.
pybind11::dict PansToPython(survey::TPan&& aUpper, survey::TPan&& aLower);

// prime, index, pure, equals and the pans.
pybind11::dict FlowToPython(TFlow&& aFlow);

// Registers the translation of the C++ errors.
void RegisterErrors();

}  // namespace quillomar::python
