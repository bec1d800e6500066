#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer/support/formats/result_codes.h"

namespace installer::prep {

// Compresses files on worker threads ahead of the pass that needs them, which takes each result
// in its own order and so reports failures as if it had compressed the files itself. A job that
// no worker has begun yet is done by the thread that asks for it. Destroying the pool drops the
// jobs not yet begun and waits for the running ones; their outputs are left to the caller.
class CompressionPool {
 public:
  struct Result {
    std::filesystem::path packed;
    formats::ResultCode code = formats::kOk;
  };

  CompressionPool() = default;
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;
  ~CompressionPool();

  // Queues a compression of `source` into `packed` that stores `storedName`.
  void Add(std::filesystem::path source, std::filesystem::path packed, std::string storedName);
  // Starts `workers` threads on the queued jobs.
  void Start(unsigned workers);
  // The result of a queued job for `source` and `storedName` not taken before, once it is done;
  // nothing when there is none.
  std::optional<Result> Take(const std::filesystem::path& source, const std::string& storedName);

  // Lets the jobs under way finish and begins no other; Take then compresses in the caller.
  void Stop();

 private:
  struct Job {
    std::filesystem::path source;
    std::filesystem::path packed;
    std::string storedName;
    bool begun = false;
    bool done = false;
    bool taken = false;
    formats::ResultCode code = formats::kOk;
  };

  void Work();
  static formats::ResultCode Compress(const Job& job);
  // Marks the job begun and compresses it with the lock released; done when it returns.
  static void RunUnlocked(Job& job, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<Job> jobs_;           // a deque keeps the jobs in place while it grows
  std::size_t firstOpen_ = 0;     // no job before this one waits to begin
  std::size_t firstUntaken_ = 0;  // every job before this one is taken
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace installer::prep
