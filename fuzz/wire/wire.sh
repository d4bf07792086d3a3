# shellcheck shell=bash
# The wire side of scripts/fuzz: both programs started on a proxy to a
# private Xvfb that breaks one message of the server's per run
# (wire_fuzz.cpp), in the same namespaces as the command-line
# campaign. The programs are built with the sanitizers, reading no
# arguments, and the viewer's event loop ends after its first frames
# (fuzz/cli/), so that every run ends by itself.
#   scripts/fuzz --wire [--minutes N] [--seed S]   a campaign
#   scripts/fuzz --wire --replay NAME MESSAGE OCCURRENCE HOW AT WIDTH VALUE
# Sourced by scripts/fuzz, after scripts/lib/setup.sh.

# shellcheck disable=SC2154 # scripts/fuzz sets root
wire_out="$root/build/fuzz-wire"
# gdb for the stacks of crashes and hangs, ip to raise the loopback.
# shellcheck disable=SC2034 # read by scripts/fuzz
wire_packages=(gdb iproute2)

# The campaign's tool: HALVORINDE_WIRE_FUZZ_TOOL where a sanitized build
# of these sources already made it (scripts/test gives the asan preset's,
# built with the same flags), else built here.
wire_fuzz_tool="${HALVORINDE_WIRE_FUZZ_TOOL:-$wire_out/fuzz/wire/halvorinde-wire-fuzz}"

# build_wire_targets: the sanitized programs and, unless given, the
# campaign's tool; nothing else of the tools' build (the asan preset builds
# the rest with the same flags).
build_wire_targets() {
    local targets=(Halvorinde HalvorindeProbe)
    [[ -n ${HALVORINDE_WIRE_FUZZ_TOOL:-} ]] || targets+=(halvorinde-wire-fuzz)
    cmake -S "$root" -B "$wire_out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DHALVORINDE_TOOLS=ON \
        -DHALVORINDE_FUZZ=ON -DHALVORINDE_SANITIZE=ON -DHALVORINDE_WERROR=ON >&2
    cmake --build "$wire_out" --parallel "$(job_count)" --target "${targets[@]}" >&2
}

# wire_tool MODE ARGS...: the tool on both programs, on the namespace's
# loopback (up, but reaching nothing beyond it), with a /proc of the PID
# namespace's, in which gdb finds the hanging programs it attaches to.
wire_tool() {
    ip link set lo up
    mount -t proc proc /proc
    "$wire_fuzz_tool" "$@"
}

wire_programs() {
    echo "Halvorinde=$wire_out/viewer/Halvorinde" "HalvorindeProbe=$wire_out/probe/HalvorindeProbe"
}

# wire_campaign MINUTES SEED
wire_campaign() {
    # shellcheck disable=SC2046 # one word per program
    wire_tool campaign $(($1 * 60)) "$2" $(wire_programs)
}

# wire_smoke: 20 seconds of runs; fails when a program does not run
# cleanly through the proxy or no run could be made.
wire_smoke() {
    # shellcheck disable=SC2046
    wire_tool smoke 20 1 $(wire_programs)
}

# wire_replay NAME MESSAGE OCCURRENCE HOW AT WIDTH VALUE: one break, with
# what the program said and the stack it stopped in.
wire_replay() {
    local name="$1"
    shift
    [[ $name == Halvorinde ]] && name="$name=$wire_out/viewer/Halvorinde" ||
        name="$name=$wire_out/probe/HalvorindeProbe"
    wire_tool replay "$name" "$@"
}

# smoke_and_wire_smoke: the corpus replay, then the wire smoke; fails when either does.
smoke_and_wire_smoke() {
    local status=0
    smoke || status=1
    wire_smoke || status=1
    return "$status"
}
