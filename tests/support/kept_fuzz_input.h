#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The bytes of an input that a fuzz target once failed on, kept in fuzz/corpus/<target>/ so
// that the fuzzer starts from it again; the format's own tests read it through here and
// check what the reader makes of it. A missing file fails the test that asked for it.
std::string KeptFuzzInput(std::string_view target, std::string_view name);

}  // namespace test_support
