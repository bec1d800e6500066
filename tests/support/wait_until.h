#pragma once

#include <chrono>
#include <functional>

namespace test_support {

// Looks at `condition` every few milliseconds until it holds or `limit` has passed, and says
// whether it held: a test waits for what it needs to see, never for a fixed time.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace test_support
