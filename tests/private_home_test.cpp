// The tests run in a home of their own: every program they start finds
// HOME and each XDG folder set, writable and apart from the home the test
// binary was given (which may be /nonexistent, as in a package build), so
// that nothing reads the user's settings or writes its cache there.

#include <gtest/gtest.h>

#include "child_process.h"
#include "output_pipe.h"
#include "private_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

const char* const folder_variables[] = {"HOME",          "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                        "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

// The value `name` had when this process started, as exec gave it; empty if unset.
std::string started_with(const std::string& name)
{
    std::ifstream environ_file("/proc/self/environ", std::ios::binary);
    for (std::string entry; std::getline(environ_file, entry, '\0');) {
        if (entry.rfind(name + "=", 0) == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

bool within(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

class PrivateHomeFolders : public ::testing::TestWithParam<const char*> {};

TEST_P(PrivateHomeFolders, AStartedProgramFindsItWritableAndApartFromTheGivenHome)
{
    const std::string name = GetParam();
    OutputPipe out;
    // The folder the child names, once it has written a file into it.
    Child child =
        spawn({"/bin/sh", "-c",
               "eval \"dir=\\${$1:-}\" && [ -n \"$dir\" ] && : >\"$dir/written\" && printf %s \"$dir\"", "sh", name},
              "", "", {}, out.write_end());
    const std::string dir = out.read_to_end(std::chrono::seconds(10));
    const auto status = child.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "$" << name << " is unset, or the child could not write into it (\"" << dir << "\")";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/written"));
    const std::string given_home = started_with("HOME");
    if (!given_home.empty() && given_home != "/") {
        EXPECT_FALSE(within(dir, given_home) || dir == given_home)
            << "$" << name << " is " << dir << ", in the home the tests were given (" << given_home << ")";
    }
    const std::string given = started_with(name);
    EXPECT_TRUE(given.empty() || dir != given) << "$" << name << " is still the one the tests were given: " << dir;
}

INSTANTIATE_TEST_SUITE_P(PrivateHome, PrivateHomeFolders, ::testing::ValuesIn(folder_variables),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(PrivateHome, TheRuntimeFolderIsThisUsersAlone)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(std::filesystem::status(runtime).permissions(), std::filesystem::perms::owner_all);
}

TEST(PrivateHome, EndingItGivesBackTheEnvironmentAndRemovesTheFolders)
{
    const char* outer = std::getenv("HOME");
    ASSERT_NE(outer, nullptr);
    const std::string home_before = outer;
    std::string inner_home;
    {
        const PrivateHome inner;
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        inner_home = home;
        ASSERT_NE(inner_home, home_before);
        ASSERT_TRUE(std::filesystem::is_directory(inner_home));
    }
    EXPECT_EQ(std::getenv("HOME"), home_before);
    EXPECT_FALSE(std::filesystem::exists(inner_home));
}

} // namespace
