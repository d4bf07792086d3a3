#!/usr/bin/env python3
"""clang-tidy on one source file, skipped where the same clang-tidy with the
same configuration found nothing before in the same translation unit: the file
as clang preprocesses it with its compile command, with all it includes, its
comments (NOLINT, argument comments) and where each line came from. Only
clean results are kept, so a file with findings is checked, and they are
shown, every time. The results are kept in HALVORINDE_LINT_CACHE (by default
~/.cache/halvorinde/clang-tidy), which other work trees and runs share, as
ccache's results are. Paths of the work tree and the build folder are no part
of what is compared, so a fresh clone elsewhere finds them too.

Usage: clang_tidy_cached.py CLANG_TIDY BUILD_DIR SOURCE_DIR FILE
"""

import contextlib
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

# A result unused this long goes, when the cache is next tidied (once a day).
KEEP_SECONDS = 60 * 24 * 3600


def run_tidy(tidy, build, source):
    """clang-tidy as the uncached check runs it; its output and status."""
    done = subprocess.run([tidy, "-p", build, "--quiet", source], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, check=False)
    return done.returncode, done.stdout


def compile_arguments(build, source):
    """The compile command's arguments for SOURCE, without its output and
    input, and the folder it runs in."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database:
        entries = json.load(database)
    for entry in entries:
        if os.path.realpath(os.path.join(entry["directory"], entry["file"])) == os.path.realpath(source):
            words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            kept, skip = [], False
            for word in words[1:]:
                if skip:
                    skip = False
                elif word == "-o":
                    skip = True
                elif word != "-c" and os.path.realpath(os.path.join(entry["directory"], word)) != os.path.realpath(source):
                    kept.append(word)
            return kept, entry["directory"]
    return None, None


def configurations(source):
    """The .clang-tidy files clang-tidy reads for SOURCE, nearest last."""
    found, folder = [], os.path.dirname(os.path.realpath(source))
    while True:
        candidate = os.path.join(folder, ".clang-tidy")
        if os.path.isfile(candidate):
            found.insert(0, candidate)
        parent = os.path.dirname(folder)
        if parent == folder:
            return found
        folder = parent


def translation_unit_key(tidy, build, source_dir, source):
    """What a clean result stands for, as a digest; None where it cannot be
    told (no clang of clang-tidy's version, or no compile command)."""
    version = subprocess.run([tidy, "--version"], stdout=subprocess.PIPE, text=True, check=True).stdout
    major = re.search(r"LLVM version (\d+)", version)
    clang = shutil.which(f"clang++-{major.group(1)}") if major else None
    arguments, directory = compile_arguments(build, source)
    if clang is None or arguments is None:
        return None
    preprocessed = subprocess.run([clang, "-E", "-C", *arguments, os.path.realpath(source)], cwd=directory, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, check=False)
    if preprocessed.returncode != 0:
        return None
    # The work tree's and the build folder's own paths, wherever they are.
    places = [(os.path.realpath(build).encode(), b"@BUILD@"), (os.path.realpath(source_dir).encode(), b"@SOURCE@")]

    def placeless(data):
        for path, name in places:
            data = data.replace(path, name)
        return data

    digest = hashlib.sha256()
    for part in [version.encode(), placeless(os.path.realpath(source).encode()),
                 placeless("\0".join(arguments).encode()), placeless(preprocessed.stdout)]:
        digest.update(len(part).to_bytes(8, "little") + part)
    for path in configurations(source) + [os.path.realpath(__file__)]:
        with open(path, "rb") as file:
            digest.update(file.read())
    return digest.hexdigest()


def tidy_cache(cache):
    """Removes results unused for KEEP_SECONDS, at most once a day."""
    stamp = os.path.join(cache, ".tidied")
    now = time.time()
    try:
        if now - os.path.getmtime(stamp) < 24 * 3600:
            return
    except FileNotFoundError:
        pass
    with open(stamp, "w", encoding="utf-8"):
        pass
    for name in os.listdir(cache):
        path = os.path.join(cache, name)
        try:
            if not name.startswith(".") and now - os.path.getmtime(path) > KEEP_SECONDS:
                os.remove(path)
        except FileNotFoundError:
            pass


def main():
    tidy, build, source_dir, source = sys.argv[1:5]
    cache = os.environ.get("HALVORINDE_LINT_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "halvorinde", "clang-tidy")
    key = translation_unit_key(tidy, build, source_dir, source)
    result = os.path.join(cache, key) if key else None
    if result and os.path.exists(result):
        # Another run's tidying may have just removed it; it was there.
        with contextlib.suppress(FileNotFoundError):
            os.utime(result)
        print(f"clang-tidy found nothing in this translation unit before (result {key[:16]} in {cache})")
        return 0
    status, output = run_tidy(tidy, build, source)
    sys.stdout.write(output)
    if result and status == 0 and not re.search(r"warning:|error:", output):
        # A cache that cannot be written (HOME=/nonexistent) keeps nothing;
        # the check's answer is the same.
        try:
            os.makedirs(cache, exist_ok=True)
            # A name of its own, not the pid: a run in a root's PID namespace
            # that shares the cache may have the same one.
            descriptor, partial = tempfile.mkstemp(dir=cache, prefix=f".{key}.")
            os.close(descriptor)
            os.replace(partial, result)
            tidy_cache(cache)
        except OSError as error:
            print(f"clean result not kept: {error}")
    return status


if __name__ == "__main__":
    sys.exit(main())
