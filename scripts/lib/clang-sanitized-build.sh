# Sourced by scripts/sanitize and scripts/fuzz: one clang build with ASan and UBSan holds both the
# sanitized test suites and the fuzzers, so the libraries they share are compiled once. The
# libraries carry the fuzzers' coverage instrumentation in the test programs too; that costs the
# sanitized runs little next to a second compile of every library.

SANITIZED_BUILD="${KELVO_SANITIZE_BUILD_DIR:-$ROOT/build-asan}"
SANITIZER_SUPPRESSIONS="$ROOT/tests/sanitizers"

# The test files to build and run, as paths below tests/: the suites that read outside input and
# the real window (through SDL, X11 and the GL driver, under a virtual display).
SANITIZED_TESTS=(
  'document/'                           # JSON, ZIP containers, meshes, ids; kelvo-doc run as a program
  'collab/'                             # collaboration packets from other players; kelvo-doc packet
  'services/rooms/RoomFaultsTest\.cpp'  # malformed, truncated, oversized and flooding room peers
  'services/cloud/CloudPathsTest\.cpp'  # request paths and bodies from any client
  'cloud/'                              # the cloud's answers as the app reads them (sign-in, scenes, rules)
  'platform/host/PreferencesTest\.cpp'  # preferences read back from disk, corrupt files
  'platform/io/'                        # the atomic writer every saved file goes through
  'platform/mail/'                      # mail built from what users type, the relay's replies
  'platform/net/'                       # HTTP answers from any server
  'shell/Script(Parser|Run|State)Test\.cpp'  # scripts parsed, then run through the Designer headless
  'apps/DesktopWindowTest\.cpp'
)

# Tests of the chosen files that the sanitized run leaves to the g++ run: whole packaged and
# showcase scripts played through the Designer. They read only the packaged scripts, which the
# parser's tests cover, and documents, packets, mail and cloud answers that the suites above read
# with their faults; they are most of the sanitized run's time. The script tests that feed the
# runner bad scripts, escaping paths, oversized documents, refusing relays or cut players stay.
SANITIZED_SKIPPED_TESTS=(
  '^Scripts/PackagedScriptTest\.'
  '^Scripts/ShowcaseScriptTest\.'
  '^ScriptRunTest\.[A-Za-z]*ShowcasePassesItsOwnChecks$'
  '^ScriptRunTest\.(MoodShowcase|TutorialShowcase|OnboardingShowcase)[A-Za-z]*$'
  '^Steps/TutorialStepScriptTest\.'
  '^Changes/JoystickRoleScriptTest\.'
)

# The test programs list their tests when they are linked, so the sanitizer options must be in
# place before the build as well as for the runs.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$SANITIZER_SUPPRESSIONS/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$SANITIZER_SUPPRESSIONS/ubsan.supp:halt_on_error=1:print_stacktrace=1:print_summary=1"

# -O1 with line tables only: the fastest build whose reports still name files and lines, which
# the suppressions match on, and whose window and script runs keep to their real-time bounds (the
# test programs' own files are built at -O0, see cmake/Kelvo.cmake). No -Werror here: the g++
# build already enforces the warnings, and clang warns about C idioms inside FFmpeg's macros. The
# test files are compiled one by one: batches of the few chosen files clash in other ways than
# the whole programs' batches of the g++ build.
configure_sanitized_build() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$SANITIZED_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKELVO_UNITY_TESTS=OFF \
    -DKELVO_BUILD_BENCH=OFF -DKELVO_BUILD_FUZZ=ON -DKELVO_SANITIZE=address,undefined \
    -DKELVO_TEST_SOURCES="$(IFS='|'; echo "${SANITIZED_TESTS[*]}")" >/dev/null
}
