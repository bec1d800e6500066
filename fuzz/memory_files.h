/*
 * Implements the installer's file port over a map from path to bytes. OpenRead hands out a reader
 * that looks straight into a map entry, while CreateReplacing hands out a writer that gathers
 * bytes of its own and moves them into the map on Commit. Both hold references into the
 * MemoryFiles object, so it must outlive them.
 */
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/support/formats/file_port.h"

namespace installer::fuzz {

// Files held in memory, so a fuzz run touches no disk. An output file appears only on Commit.
class MemoryFiles final : public formats::FilePort {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  // Names are compared byte for byte, so spellings that differ only in case count as different
  // files.
  bool SameFile(const std::string& a, const std::string& b) override { return a == b; }

  std::unique_ptr<formats::InputFile> OpenRead(const std::string& path, formats::ResultCode& error) override {
    auto it = files.find(path);
    if (it == files.end()) {
      error = formats::kFileNotFound;
      return nullptr;
    }
    error = formats::kOk;
    return std::make_unique<Input>(it->second);
  }

  std::unique_ptr<formats::OutputFile> CreateReplacing(const std::string& path,
                                                       formats::ResultCode& error) override {
    error = formats::kOk;
    return std::make_unique<Output>(*this, path);
  }

 private:
  class Input final : public formats::InputFile {
   public:
    explicit Input(const std::vector<std::uint8_t>& data) : data_(data) {}
    std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
      // With 10 bytes held and pos_ at 8, a request for 5 copies 2, and the next call returns 0
      // for the end.
      std::size_t n = std::min(count, data_.size() - pos_);
      if (n) std::memcpy(buffer, data_.data() + pos_, n);
      pos_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    formats::FileStamp Stamp() override { return {}; }
    formats::ResultCode error() const override { return formats::kOk; }

   private:
    // Refers to the vector in the map, not a copy, so the entry must stay unchanged while the
    // reader lives.
    const std::vector<std::uint8_t>& data_;
    std::size_t pos_ = 0;
  };

  class Output final : public formats::OutputFile {
   public:
    Output(MemoryFiles& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    bool Write(const std::uint8_t* data, std::size_t count) override {
      // An expanded file larger than this is a decompression bomb as far as fuzzing cares.
      if (bytes_.size() + count > kLimit) {
        // The refused block is dropped whole, and full_ stays set for short_write and error to
        // report.
        full_ = true;
        return false;
      }
      bytes_.insert(bytes_.end(), data, data + count);
      return true;
    }
    void SetStamp(const formats::FileStamp&) override {}
    formats::ResultCode Commit() override {
      owner_.files[path_] = std::move(bytes_);
      return formats::kOk;
    }
    bool short_write() const override { return full_; }
    formats::ResultCode error() const override { return full_ ? formats::kWriteError : formats::kOk; }
    std::uint64_t written() const override { return bytes_.size(); }

   private:
    // 64 * 2^20 = 67,108,864 bytes; a total of exactly that is still accepted.
    static constexpr std::size_t kLimit = std::size_t{64} << 20;
    MemoryFiles& owner_;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
    bool full_ = false;
  };
};

}  // namespace installer::fuzz
