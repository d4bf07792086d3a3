// The calls the programs must make, from the table in tests/expected_calls.txt.
#pragma once

#include <map>
#include <string>
#include <vector>

// The table's calls of `step`, in order, each <name> in them replaced by the
// value `values` gives it. Throws when the table has no such step or a
// <name> is left without a value.
std::vector<std::string> expected_calls(const std::string& step, const std::map<std::string, std::string>& values = {});
