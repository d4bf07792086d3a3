// The harness's display environments, started and checked as the tests
// start and check them, for the benchmark.
#pragma once

#include "display_environment.h"

#include <string>
#include <vector>

// The environments `name` names: the one of working_environments() with
// that name, or all of them for "all". Throws std::runtime_error, listing
// the names, for any other.
std::vector<DisplayEnvironment> environments_named(const std::string& name);

// Starts `environment` in `work_dir`, then checks each of its evidence
// entries; when one fails, ends it and throws std::runtime_error with what
// was shown instead.
RunningEnvironment start_checked(const DisplayEnvironment& environment, const std::string& work_dir);
