#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/support/messages.h"

// The input is a format; its arguments are a text, a negative and a large number, a character,
// and the format itself, in an order chosen by the first byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view format(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<installer::FormatArg> args = {installer::FormatArg("text"), installer::FormatArg(-12345),
                                           installer::FormatArg(std::int64_t{0x7FFFFFFF}),
                                           installer::FormatArg('x'), installer::FormatArg(format)};
  const unsigned shift = data[0] % args.size();
  std::vector<installer::FormatArg> ordered(args.begin() + shift, args.end());
  ordered.insert(ordered.end(), args.begin(), args.begin() + shift);
  if (data[0] & 0x80) ordered.erase(ordered.begin() + (data[0] & 3), ordered.end());
  installer::FormatText(format, ordered);
  return 0;
}
