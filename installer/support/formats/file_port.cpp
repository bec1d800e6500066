/*
 * Loops over short reads until a buffer is full, and picks the result code for a failed write.
 */
#include "installer/support/formats/file_port.h"

namespace installer::formats {

bool ReadExactly(ByteSource& file, std::uint8_t* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    std::ptrdiff_t n = file.Read(to + got, count - got);
    // End of input and failure both stop here.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

ResultCode WriteFailureCode(const OutputFile& file, ResultCode short_code) {
  return file.short_write() ? short_code : file.error();
}

}  // namespace installer::formats
