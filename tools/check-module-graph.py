#!/usr/bin/python3
"""Checks that the module graph is what the CMakeLists files declare.

Every directory holding a CMakeLists.txt is one module. A module's library
sources may include headers of their own module and of the modules named in
its DEPS; its tests, fuzzers, benchmarks and programs (*_unittest.cc,
*_fuzzer.cc, *_benchmark.cc, *_main.cc, and every source of a directory
without kiv_module) may also use everything else the directory's CMakeLists
links. The modules named in DEPS must form no cycle, and no module of a
layer names one of a higher layer (LAYERS, the one statement of the layer
order), so nothing includes upward. The SDK's and the image filters'
sources (under ua/ and pxf/, all but their tests, fuzzers and benchmarks)
take their locks from the runtime base (rtc::Mutex and its kin), which the
thread-safety analysis checks: a standard mutex or lock holder there is a
fault. Prints one line per fault
and exits 1 when there is any.

  check-module-graph.py [<source root>]    (default: the tree holding this script)
  check-module-graph.py --self-test        plants faults in a scratch tree
"""

import os
import re
import sys
import tempfile

ROOTS = ("webrtc", "ua", "codec", "pxf", "test", "examples", "bench", "sound_effect")
SOURCE_SUFFIXES = (".cc", ".c", ".h")
# The product's layers, bottom first. A module belongs to the layer of the
# longest directory prefix naming it; its DEPS, TEST_DEPS and the links of
# its tests and programs may name modules of its own layer or lower ones.
# Test helpers, tests, benchmarks and examples (test/, bench/, examples/)
# stand beside the layers: any module's tests may use them, and they may
# use everything. Every other module must be in a layer.
LAYERS = (
    ("runtime base", ("webrtc/rtc_base", "webrtc/system_wrappers")),
    ("api records and process-wide settings", ("webrtc/api",)),
    ("signal processing and codec kernels", ("webrtc/common_audio", "webrtc/common_video", "codec", "pxf")),
    ("media modules and ICE transport", ("webrtc/modules", "webrtc/p2p", "webrtc/logging",
                                         "webrtc/audio/utility", "webrtc/audio/packet_loss_tracker",
                                         "sound_effect")),
    ("call, streams and engines", ("webrtc/call", "webrtc/video", "webrtc/audio", "webrtc/voice_engine",
                                   "webrtc/media")),
    ("peer connection", ("webrtc/pc", "webrtc/api/mediaconstraints")),
    ("SDK base and IPC shared memory", ("ua/base", "ua/nexo_shm")),
    ("audio files", ("ua/audio_file",)),
    ("signalling and player", ("ua/signal", "ua/player")),
    ("provider", ("ua/provider",)),
    ("video processing and the A/V sync verifier", ("ua/video_process", "ua/test/avsync_verifier")),
    ("device manager", ("ua/device_manager",)),
    ("SDK core and public API", ("ua/api",)),
    ("recorders", ("ua/recorder",)),
    ("the core service program", ("ua/api/linux_api/core_service",)),
)
BESIDE_LAYERS = ("test", "bench", "examples")
SIDE_SOURCE = re.compile(r"_(unittest|fuzzer|benchmark|main)\.cc$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CALL = re.compile(r"\b(kiv_module|kiv_benchmark|add_library|add_executable|target_link_libraries)"
                  r"\s*\(([^)]*)\)", re.S)
# Where a standard lock is refused, and what it looks like. std::condition_variable
# waits on a std::mutex alone; std::condition_variable_any waits on rtc::Mutex.
LOCK_RULE_ROOTS = ("ua/", "pxf/")
LOCK_RULE_EXEMPT = re.compile(r"_(unittest|fuzzer|benchmark)\.cc$")
BARE_LOCK = re.compile(r"\bstd::(?:(?:recursive_|shared_)?(?:timed_)?mutex|lock_guard|unique_lock|"
                       r"scoped_lock|shared_lock|condition_variable)\b")
KEYWORDS = {"SHARED", "STATIC", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "NAME", "DEPS",
            "TEST_DEPS", "DIRS", "EXCLUDE", "NO_UNITY"}


class Module:
    def __init__(self, directory):
        self.directory = directory  # relative to the root
        self.targets = set()
        self.deps = set()        # target names the library links
        self.side_deps = set()   # target names anything else in the directory links
        self.include_dirs = []
        self.has_library = False  # declared with kiv_module


def words(text):
    text = re.sub(r"#.*", "", text)
    return [w for w in text.split() if w not in KEYWORDS]


def read_modules(root):
    modules = {}
    for top in ROOTS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            module = Module(os.path.relpath(directory, root))
            text = open(os.path.join(directory, "CMakeLists.txt")).read()
            for call, args in CALL.findall(text):
                if call == "kiv_module":
                    module.has_library = True
                    name = re.search(r"\bNAME\s+(\S+)", args).group(1)
                    module.targets.update({name, name + "_unittests"})
                    deps = re.search(r"\bDEPS\s+(.*?)(?=\b(?:TEST_DEPS|DIRS|EXCLUDE|NO_UNITY)\b|$)",
                                     re.sub(r"#.*", "", args), re.S)
                    test = re.search(r"\bTEST_DEPS\s+(.*?)(?=\b(?:DEPS|DIRS|EXCLUDE|NO_UNITY)\b|$)",
                                     re.sub(r"#.*", "", args), re.S)
                    module.deps.update(words(deps.group(1)) if deps else [])
                    module.side_deps.update(words(test.group(1)) if test else [])
                elif call in ("add_library", "add_executable"):
                    module.targets.add(words(args)[0])
                elif call == "kiv_benchmark":
                    w = words(args)
                    module.targets.add(w[0])
                    module.side_deps.update(w[1:])
                else:
                    module.side_deps.update(words(args)[1:])
            for include in re.findall(r"BUILD_INTERFACE:\$\{CMAKE_CURRENT_SOURCE_DIR\}/(\w+)>", text):
                module.include_dirs.append(os.path.join(module.directory, include))
            modules[module.directory] = module
    return modules


def owner(path, modules):
    directory = os.path.dirname(path)
    while directory and directory not in modules:
        directory = os.path.dirname(directory)
    return modules.get(directory)


def layer_of(directory):
    """The index in LAYERS of a module's layer, None beside the layers, -1 in none."""
    if directory.split(os.sep)[0] in BESIDE_LAYERS:
        return None
    best, length = -1, -1
    for index, (_, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            if (directory == prefix or directory.startswith(prefix + "/")) and len(prefix) > length:
                best, length = index, len(prefix)
    return best


def resolve(root, including, header, include_dirs):
    for base in ["", os.path.dirname(including)] + include_dirs:
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def bare_locks(path, text):
    """One fault per line of an SDK or image-filter source that names a standard lock."""
    if not path.startswith(LOCK_RULE_ROOTS) or LOCK_RULE_EXEMPT.search(path):
        return []
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        found = BARE_LOCK.search(line.split("//")[0])
        if found:
            faults.append(f"{path}:{number}: {found.group(0)} is a standard lock; "
                          f"use rtc::Mutex and its kin (webrtc/rtc_base/mutex.h)")
    return faults


def check(root):
    modules = read_modules(root)
    by_target = {t: m for m in modules.values() for t in m.targets}
    include_dirs = [d for m in modules.values() for d in m.include_dirs]
    faults = []

    def module_deps(names):
        return {by_target[n].directory for n in names if n in by_target}

    for module in modules.values():
        library_deps = module_deps(module.deps) | {module.directory}
        all_deps = library_deps | module_deps(module.side_deps)
        includes = {}  # source path -> project files it includes
        for directory, subdirs, files in os.walk(os.path.join(root, module.directory)):
            relative = os.path.relpath(directory, root)
            subdirs[:] = [s for s in subdirs if os.path.join(relative, s) not in modules]
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(relative, name)
                    text = open(os.path.join(root, path), errors="replace").read()
                    includes[path] = [(h, resolve(root, path, h, include_dirs))
                                      for h in INCLUDE.findall(text)]
                    faults.extend(bare_locks(path, text))
        side = {p for p in includes if SIDE_SOURCE.search(p) or not module.has_library}

        def reach(starts):
            seen, todo = set(), list(starts)
            while todo:
                for _, target in includes.get(todo.pop(), []):
                    if target in includes and target not in seen:
                        seen.add(target)
                        todo.append(target)
            return seen

        # A header only the tests and programs reach is theirs (a test helper).
        library_reach = reach(p for p in includes if p not in side and not p.endswith(".h"))
        side |= {p for p in reach(side) if p not in library_reach}
        for path, found in sorted(includes.items()):
            allowed = all_deps if path in side else library_deps
            for header, target in found:
                used = owner(target, modules) if target else None
                if used and used.directory not in allowed:
                    faults.append(f"{path}: includes {header} of {used.directory}, "
                                  f"which {module.directory}'s CMakeLists does not name")

    # No module names one of a higher layer.
    for module in sorted(modules.values(), key=lambda m: m.directory):
        own = layer_of(module.directory)
        if own is None:
            continue
        if own < 0:
            faults.append(f"{module.directory}: in no layer of the checker's LAYERS")
            continue
        for name in sorted(module.deps | module.side_deps):
            used = by_target.get(name)
            other = layer_of(used.directory) if used else None
            if other is not None and other > own:
                faults.append(f"{module.directory} ({LAYERS[own][0]}) names {name} of {used.directory}, "
                              f"a higher layer ({LAYERS[other][0]})")

    # Declared library dependencies between modules must not form a cycle.
    graph = {m.directory: module_deps(m.deps) - {m.directory} for m in modules.values()}
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph[node]):
            if state.get(nxt) == "open":
                cycle = trail[trail.index(nxt):] + [nxt]
                faults.append("dependency cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return faults


def self_test():
    files = {
        "webrtc/modules/low/CMakeLists.txt": "kiv_module(NAME low DEPS up)\n",
        "webrtc/modules/low/low.h": "",
        "webrtc/modules/low/low.cc": '#include "webrtc/modules/low/low.h"\n#include "ua/api/up/up.h"\n',
        "webrtc/modules/low/low_unittest.cc": '#include "test/helpers/helpers.h"\n',
        "webrtc/modules/mid/CMakeLists.txt": "kiv_module(NAME mid DEPS base TEST_DEPS media)\n",
        "webrtc/rtc_base/CMakeLists.txt": "kiv_module(NAME base)\n",
        "webrtc/media/CMakeLists.txt": "kiv_module(NAME media DEPS base)\n",
        "webrtc/stray/CMakeLists.txt": "kiv_module(NAME stray)\n",
        "ua/api/up/CMakeLists.txt": "kiv_module(NAME up DEPS low)\n",
        "ua/api/up/up.h": '#include "webrtc/modules/low/low.h"\n',
        "ua/api/side/CMakeLists.txt": "kiv_module(NAME side DEPS low TEST_DEPS helpers)\n",
        "ua/api/side/side.cc": '#include "test/helpers/helpers.h"\n',
        "ua/api/side/side_unittest.cc": '#include "test/helpers/helpers.h"\n#include "ua/api/side/side_check.h"\n',
        "ua/api/side/side_check.h": '#include "test/helpers/helpers.h"\n',  # a test helper: allowed
        "test/helpers/CMakeLists.txt": "kiv_module(NAME helpers DEPS up)\n",
        "test/helpers/helpers.h": "",
        # Standard locks: refused in the SDK's sources, its test helpers
        # included; allowed in its tests, in comments and outside ua/.
        "ua/api/side/side_lock.h": "#include <mutex>\nstd::recursive_mutex m;  // not rtc::Mutex\n",
        "ua/api/side/side_wait.cc": "std::condition_variable_any a;  // not std::mutex\nstd::condition_variable c;\n",
        "ua/api/side/side_lock_unittest.cc": "std::mutex m;\nstd::lock_guard<std::mutex> l(m);\n",
        "webrtc/rtc_base/base_lock.h": "std::mutex m;\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        faults = check(root)
    expected = [
        "webrtc/modules/low/low_unittest.cc: includes test/helpers/helpers.h",  # not in TEST_DEPS
        "ua/api/side/side.cc: includes test/helpers/helpers.h",             # TEST_DEPS only
        "webrtc/modules/low (media modules and ICE transport) names up of ua/api/up",  # upward DEPS
        "webrtc/modules/mid (media modules and ICE transport) names media",  # upward TEST_DEPS
        "webrtc/stray: in no layer",
        "dependency cycle: ",                                           # low <-> up
        "ua/api/side/side_lock.h:2: std::recursive_mutex is a standard lock",
        "ua/api/side/side_wait.cc:2: std::condition_variable is a standard lock",
    ]
    missing = [e for e in expected if not any(f.startswith(e) for f in faults)]
    wrong = [f for f in faults if "side_unittest" in f or "side_check" in f or "low.cc" in f
             or f.startswith(("ua/api/up", "test/", "webrtc/media ", "ua/api/side/side_lock_unittest",
                              "ua/api/side/side_wait.cc:1:", "webrtc/rtc_base/base_lock"))]
    for line in missing:
        print("self-test: not reported:", line)
    for line in wrong:
        print("self-test: reported wrongly:", line)
    return 1 if missing or wrong or len(faults) != len(expected) else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    faults = check(root)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
