/*
 * Tests both directions with a table and a round trip. The table's inputs run under both raw-byte
 * policies, whose results differ only in the rows with an unescaped control byte.
 */
#include "platform/text/percent_escape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform::text {
namespace {

TEST(PercentUnescaped, EscapesAndTheirFaults) {
  using namespace std::string_literals;
  struct Case {
    std::string escaped;
    // nullopt stands for a text that must be turned down as a whole.
    std::optional<std::string> allowed;  // raw control bytes allowed
    std::optional<std::string> refused;  // raw control bytes refused
  };
  const Case cases[] = {
      {"", ""s, ""s},
      {"plain text", "plain text"s, "plain text"s},
      {"100%25 a%09b", "100% a\tb"s, "100% a\tb"s},
      {"%7f%7F%00%ff", "\x7f\x7f\0\xff"s, "\x7f\x7f\0\xff"s},
      {"%2", std::nullopt, std::nullopt},   // cut short
      {"ab%", std::nullopt, std::nullopt},  // cut short at the end
      {"%g0", std::nullopt, std::nullopt},
      {"%0-", std::nullopt, std::nullopt},
      {"a\tb", "a\tb"s, std::nullopt},
      {"a\x7f", "a\x7f"s, std::nullopt},
      {"\r", "\r"s, std::nullopt},
  };
  for (const Case& c : cases) {
    // Relies on the default argument, which allows raw control bytes.
    EXPECT_EQ(PercentUnescaped(c.escaped), c.allowed) << c.escaped;
    EXPECT_EQ(PercentUnescaped(c.escaped, RawControlBytes::Refused), c.refused) << c.escaped;
  }
}

TEST(PercentEscaped, WritesEveryControlByteAndPercentInTheFormatsCase) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero byte, at which a plain C string would end.
  const std::string raw = "a%b\t\x1f\x7f\xe9 \0z"s;
  EXPECT_EQ(PercentEscaped(raw, HexDigits::Lower), "a%25b%09%1f%7f\xe9 %00z");
  EXPECT_EQ(PercentEscaped(raw, HexDigits::Upper), "a%25b%09%1F%7F\xe9 %00z");
  for (const HexDigits digits : {HexDigits::Lower, HexDigits::Upper}) {
    // Refusing raw control bytes here also shows that escaping left none in its output.
    EXPECT_EQ(PercentUnescaped(PercentEscaped(raw, digits), RawControlBytes::Refused), raw);
  }
}

}  // namespace
}  // namespace platform::text
