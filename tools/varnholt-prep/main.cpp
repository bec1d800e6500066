#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

#include "platform/files/temporaries.h"
#include "tools/varnholt-prep/prep_commands.h"

namespace {

// Writes to a descriptor through a buffer of its own. The standard streams of <iostream> would
// set up themselves and their locale at every start, which costs a command that prints nothing
// (a compress of one file) a good part of its start-up; these are made on first use.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~DescriptorBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    for (const char* p = pbase(); p < pptr();) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return 0;
  }

 private:
  int fd_;
  char buffer_[4096];
};

std::ostream& StandardOutput() {
  static DescriptorBuffer buffer(STDOUT_FILENO);
  static std::ostream stream(&buffer);
  return stream;
}

std::ostream& StandardError() {
  static DescriptorBuffer buffer(STDERR_FILENO);
  static std::ostream stream(&buffer);
  stream.setf(std::ios::unitbuf);
  return stream;
}

}  // namespace

int main(int argc, char** argv) {
  platform::files::CleanUpTemporariesOnSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return installer::prep::RunPrep(args, {StandardOutput, StandardError});
}
