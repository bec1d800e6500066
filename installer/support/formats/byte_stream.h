#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace installer::formats {

// How a pass over a stream ended.
enum class StreamStatus { kOk, kReadFailed, kWriteFailed };

// Where a codec reads its input from: Read returns the number of bytes read, 0 at the end of the
// data and -1 when reading failed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) = 0;
};

// Where a codec writes its output to: Write returns false when not all bytes were stored; the sink
// itself remembers why.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<std::uint8_t>& data) : MemorySource(data.data(), data.size()) {}
  explicit MemorySource(std::vector<std::uint8_t>&&) = delete;  // would outlive its data
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// Copies source to sink until the source ends, through the given buffer.
StreamStatus CopyStream(ByteSource& source, ByteSink& sink, std::vector<std::uint8_t>& buffer);

}  // namespace installer::formats
