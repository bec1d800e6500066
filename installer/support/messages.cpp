/*
 * Produces the texts shown to the user: messages for DOS error codes, printf-like formatting with
 * 16-bit numbers by default, and strings looked up by number. FormatText reads one conversion at a
 * time into a Spec, turns the argument into text and lets Pad bring it to its width. ResourceText
 * depends on the table last given to SetStringTable and yields an empty string before that.
 */
#include "installer/support/messages.h"

#include <algorithm>
#include <vector>

namespace installer {

std::string DosErrorText(int code) {
  static const std::map<int, const char*> kTexts = {
      {1, "Invalid function number"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "File or directory access denied"},
      {6, "Invalid file handle"},
      {7, "Memory control blocks destroyed"},
      {8, "Not enough memory"},
      {9, "Invalid memory"},
      {10, "Invalid environment block"},
      {11, "Invalid format"},
      {12, "Invalid file access code"},
      {15, "Invalid drive number"},
      {16, "Cannot remove current directory"},
      {17, "Cannot rename across drives"},
      {19, "Disk is write-protected"},
      {20, "Unknown disk unit ID"},
      {21, "Drive is not ready"},
      {26, "Non-DOS disk"},
      {28, "Printer out of paper"},
      {29, "Read error"},
      {30, "Write error"},
      {32, "File sharing violation"},
      {65, "Access denied"},
      {1000, "Incorrect number of parameter(s)"},
      {1010, "Incorrect parameter(s)"},
      {1020, "Incorrect use of parameter(s)"},
      {2000, "Error while accessing library"},
      {2010, "Unable to access procedure in library"},
      {6000, "Source and destination cannot be the same"},
      {9999, "User pressed break"},
  };
  // The code is cut to 16 bits first, so 65538 is looked up as 2. A code without a text is shown
  // as a signed number: 65535 gives "-1".
  int code16 = static_cast<std::uint16_t>(code);
  if (auto it = kTexts.find(code16); it != kTexts.end()) return it->second;
  return std::to_string(static_cast<std::int16_t>(code16));
}

namespace {

// Limit on the formatted text in bytes. The loop in FormatText stops once it is reached, and the
// last item may overshoot, so the result is cut again at the end.
constexpr std::size_t kMaxFormatted = 1024;

struct Spec {
  bool left = false;
  bool zero = false;
  bool prefix = false;
  int width = 0;
  // -1 means that no precision was given; 0 is a real one and cuts a text to nothing.
  int precision = -1;
  bool wide = false;  // "l": a 32-bit number
};

// Appends body filled up to the width and never shortens it. Zeros go in at zeroAt, behind a sign
// or prefix: "-5" with width 5 and zeroAt 1 becomes "-0005". Left alignment wins over zero
// filling.
void Pad(std::string& out, const std::string& body, const Spec& spec, std::size_t zeroAt) {
  std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  if (body.size() >= width) {
    out += body;
    return;
  }
  std::size_t fill = std::min(width - body.size(), kMaxFormatted);
  if (spec.left) {
    out += body;
    out.append(fill, ' ');
  } else if (spec.zero) {
    out += body.substr(0, zeroAt);
    out.append(fill, '0');
    out += body.substr(zeroAt);
  } else {
    out.append(fill, ' ');
    out += body;
  }
}

std::string Digits(std::uint64_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string d;
  // Runs at least once so that 0 gives "0" and not an empty string.
  do {
    d.insert(d.begin(), set[value % base]);
    value /= base;
  } while (value != 0);
  return d;
}

}  // namespace

// Arguments are used up in order, one for each conversion, even when the kind does not match. A
// missing or mismatched one counts as empty text for %s, as 0 for numbers, and as a zero character
// for %c. A format that ends inside a conversion drops that conversion.
std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  std::size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  std::size_t i = 0;
  while (i < format.size() && out.size() < kMaxFormatted) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= format.size()) break;
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Spec spec;
    // Leading zeros are taken here as a flag, so in "%05d" the 0 asks for zero filling and the 5
    // is the width.
    for (; i < format.size(); ++i) {
      if (format[i] == '-') spec.left = true;
      else if (format[i] == '0') spec.zero = true;
      else if (format[i] == '#') spec.prefix = true;
      else break;
    }
    // Widths and precisions far beyond the output limit change nothing in the cut output;
    // capping them keeps the padding small and the arithmetic in range.
    auto addDigit = [](int value, char digit) {
      return std::min(value * 10 + (digit - '0'), static_cast<int>(kMaxFormatted) * 4);
    };
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec.width = addDigit(spec.width, format[i++]);
    if (i < format.size() && format[i] == '.') {
      ++i;
      spec.precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        spec.precision = addDigit(spec.precision, format[i++]);
      }
    }
    if (i < format.size() && (format[i] == 'l' || format[i] == 'L')) {
      spec.wide = true;
      ++i;
    } else if (i < format.size() && format[i] == 'h') {
      ++i;
    }
    if (i >= format.size()) break;
    char type = format[i++];
    switch (type) {
      case 's': {
        const FormatArg* a = take();
        std::string text = a != nullptr && a->isText() ? std::string(a->text()) : std::string{};
        if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) text.resize(spec.precision);
        // Text and characters are filled with spaces even when the format asks for zeros.
        spec.zero = false;
        Pad(out, text, spec, 0);
        break;
      }
      case 'c': {
        const FormatArg* a = take();
        // The low byte alone counts, so 256 ends the text just as 0 does.
        char ch = static_cast<char>(a != nullptr && !a->isText() ? a->number() & 0xFF : 0);
        if (ch == '\0') return out;  // a zero character ends the text
        spec.zero = false;
        Pad(out, std::string(1, ch), spec, 0);
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        const FormatArg* a = take();
        std::int64_t raw = a != nullptr && !a->isText() ? a->number() : 0;
        bool isSigned = type == 'd' || type == 'i';
        bool negative = false;
        std::uint64_t magnitude = 0;
        // The number is cut to its width before its sign is read: 70000 prints as 4464 with %d and
        // in full with %ld, and 65535 is -1 with %d but 65535 with %u.
        if (spec.wide) {
          if (isSigned) {
            auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
            negative = v < 0;
            // Widened to 64 bits before the sign is turned, because the lowest 32-bit number has
            // no positive counterpart in 32 bits.
            magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
          } else {
            magnitude = static_cast<std::uint32_t>(raw);
          }
        } else {
          if (isSigned) {
            auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
            negative = v < 0;
            magnitude = static_cast<std::uint64_t>(negative ? -static_cast<int>(v) : v);
          } else {
            magnitude = static_cast<std::uint16_t>(raw);
          }
        }
        bool hex = type == 'x' || type == 'X';
        std::string digits = Digits(magnitude, hex ? 16 : 10, type == 'X');
        // Precision sets the least number of digits and does not count the sign: -5 with %.3d
        // gives "-005".
        if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision)) {
          digits.insert(0, spec.precision - digits.size(), '0');
        }
        std::string head = negative ? "-" : "";
        if (hex && spec.prefix && magnitude != 0) head += type == 'X' ? "0X" : "0x";
        // The length of the head tells Pad where zeros may start: 255 with %#06x becomes "0x00ff".
        Pad(out, head + digits, spec, head.size());
        break;
      }
      default:
        // An unknown letter is printed by itself and uses up no argument.
        out += type;
        break;
    }
  }
  if (out.size() > kMaxFormatted) out.resize(kMaxFormatted);
  return out;
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
  return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

std::optional<std::string> MapStringTable::Find(std::uint16_t id) const {
  auto it = texts_.find(id);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

namespace {
// The table lives inside the function so that it is constructed at first use, even if that comes
// from the setup of another global object.
std::shared_ptr<const StringTable>& TableSlot() {
  static std::shared_ptr<const StringTable> table;
  return table;
}
}  // namespace

void SetStringTable(std::shared_ptr<const StringTable> table) { TableSlot() = std::move(table); }

std::string ResourceText(std::uint16_t id) {
  const auto& table = TableSlot();
  if (!table) return {};
  std::string text = table->Find(id).value_or("");
  // Longer texts are cut to 255 bytes; an unknown number gives an empty string.
  if (text.size() > 255) text.resize(255);
  return text;
}

}  // namespace installer
