#pragma once

// How a desktop backend's contract executable starts one of its own cases in a process of its own
// (contract_case_runner.cc runs them, one after the other): with the system's own call, each
// backend's in a file of its own.

#include <string>

namespace contract {

// Starts this same program with a filter that names the one case `name`, waits for it to end and
// tells whether it passed. A program that cannot be started says so on standard error and counts
// as failed.
bool RunCaseInProcessOfItsOwn(const std::string& name);

}  // namespace contract
