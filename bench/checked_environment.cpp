/*
 * Environments come from the one list in working_environments(). A started environment reaches the
 * caller only after its evidence has been checked.
 */
#include "checked_environment.h"

#include <stdexcept>

std::vector<DisplayEnvironment> environments_named(const std::string& name)
{
    const std::vector<DisplayEnvironment>& all = working_environments();
    if (name == "all") {
        return all;
    }
    std::string names;
    for (const DisplayEnvironment& environment : all) {
        if (environment.name == name) {
            return {environment};
        }
        // Complete only when nothing matched; each name brings its own leading space.
        names += std::string(" ") + environment.name;
    }
    throw std::runtime_error("no environment " + name + "; there are:" + names + " and all");
}

RunningEnvironment start_checked(const DisplayEnvironment& environment, const std::string& work_dir)
{
    RunningEnvironment running = environment.start(work_dir);
    // An empty string means that every entry held; otherwise the throw destroys the local
    // `running`, which ends the environment.
    const std::string faults = evidence_faults(running, environment.evidence, "; ");
    if (!faults.empty()) {
        throw std::runtime_error(std::string("this is not ") + environment.name + faults);
    }
    return running;
}
