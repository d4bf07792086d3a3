#include "sway.h"

#include "i3.h"
#include "local_user.h"
#include "readiness.h"
#include "window_manager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace {

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};

User user_named(const char* name)
{
    const passwd* entry = getpwnam(name);
    if (entry == nullptr) {
        throw std::runtime_error(std::string("there is no user ") + name + " to run sway as");
    }
    return {entry->pw_uid, entry->pw_gid, entry->pw_name};
}

// `argv` as `user`, dying with this process as the programs it starts do:
// the change of user clears the parent-death signal that launch sets.
std::vector<std::string> as_user(const User& user, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                               "--clear-groups", "--pdeathsig=KILL"});
    return argv;
}

// The directory sway's user owns: its runtime directory, configuration and
// sockets. Under root, the work directory is opened for that user to pass.
void make_sway_dir(const std::string& work_dir, const std::string& dir, const User* user)
{
    std::filesystem::create_directory(dir);
    if (user != nullptr) {
        std::filesystem::permissions(work_dir, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
        if (chown(dir.c_str(), user->uid, user->gid) != 0) {
            throw std::runtime_error("cannot hand " + dir + " to " + user->name);
        }
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
}

} // namespace

RunningEnvironment start_sway(const std::string& work_dir)
{
    const bool as_root = geteuid() == 0;
    const User nobody = as_root ? user_named("nobody") : User{};
    const std::string dir = work_dir + "/sway";
    make_sway_dir(work_dir, dir, as_root ? &nobody : nullptr);
    // sway gives what it starts the DISPLAY of its Xwayland, chosen before
    // Xwayland runs; the exec line writes it down.
    const std::string display_file = dir + "/display";
    std::ofstream(dir + "/config") << "xwayland enable\n"
                                   << "output HEADLESS-1 resolution " << screen_width << "x" << screen_height << "\n"
                                   << "for_window [title=\"Halvorinde\"] floating enable\n"
                                   << "exec printenv DISPLAY >" << display_file << ".new && mv " << display_file
                                   << ".new " << display_file << "\n";
    const std::string ipc_socket = dir + "/ipc.sock";
    const std::vector<std::string> command = {"sway", "-c", dir + "/config"};
    const std::string stderr_path = work_dir + "/sway-stderr.txt";
    RunningEnvironment env;
    Child& sway = env.helpers.emplace_back(
        spawn_service(as_root ? as_user(nobody, command) : command, "", stderr_path,
                      {"XDG_RUNTIME_DIR=" + dir, "HOME=" + dir, "XDG_CONFIG_HOME=" + dir, "SWAYSOCK=" + ipc_socket,
                       "WLR_BACKENDS=headless", "WLR_RENDERER=pixman"}));
    // sway listens on its IPC socket before it runs its exec line, whose
    // file comes last into its folder.
    if (!wait_while_running(sway, std::chrono::seconds(20), files_in({dir}),
                            [&] { return std::filesystem::exists(display_file) && i3_ipc_answers(ipc_socket); })) {
        const std::string what =
            sway.pid() <= 0 ? "sway ended at start" : "sway did not answer on its IPC socket or run its exec line";
        throw std::runtime_error(what + "; its stderr:\n" + read_file(stderr_path));
    }
    const std::string display = read_file(display_file);
    const std::string x_display = display.substr(0, display.find('\n'));
    if (as_root) {
        // Its Xwayland admits only sway's user until that user lets this one in.
        admit_local_user(x_display, "", work_dir, std::chrono::seconds(20), as_user(nobody, {}));
    }
    await_window_manager(sway, x_display, "sway's X window manager", stderr_path, std::chrono::seconds(20));
    env.show_on(x_display);
    env.close_command = {"swaymsg", "-s", ipc_socket, "[title=\"Halvorinde\"] kill"};
    return env;
}
