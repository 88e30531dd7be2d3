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
  'services/rooms/RoomTestSupport\.cpp'
  'services/cloud/CloudPathsTest\.cpp'  # request paths and bodies from any client
  'platform/host/PreferencesTest\.cpp'  # preferences read back from disk, corrupt files
  'platform/io/'                        # the atomic writer every saved file goes through
  'shell/Script(Parser|Run|State)Test\.cpp'  # scripts parsed, then run through the Designer headless
  'apps/DesktopWindowTest\.cpp'
)

# The test programs list their tests when they are linked, so the sanitizer options must be in
# place before the build as well as for the runs.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$SANITIZER_SUPPRESSIONS/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$SANITIZER_SUPPRESSIONS/ubsan.supp:halt_on_error=1:print_stacktrace=1:print_summary=1"

# -O1 with line tables only: the fastest build whose reports still name files and lines, which
# the suppressions match on. No -Werror here: the g++ build already enforces the warnings, and
# clang warns about C idioms inside FFmpeg's macros.
configure_sanitized_build() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$SANITIZED_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DKELVO_BUILD_BENCH=OFF -DKELVO_BUILD_FUZZ=ON -DKELVO_SANITIZE=address,undefined \
    -DKELVO_TEST_SOURCES="$(IFS='|'; echo "${SANITIZED_TESTS[*]}")" >/dev/null
}
