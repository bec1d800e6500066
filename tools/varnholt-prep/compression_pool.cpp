/*
 * Compresses queued files on worker threads and lets a consumer collect each result by source and
 * stored name. One mutex guards the jobs and both start indexes, and it is released while a file
 * is being compressed. Workers and Take both claim a job by setting begun under that lock, so no
 * job is compressed twice.
 */
#include "tools/varnholt-prep/compression_pool.h"

#include <new>

#include "installer/support/formats/compressed_file.h"

namespace installer::prep {

CompressionPool::~CompressionPool() { Stop(); }

void CompressionPool::Stop() {
  {
    // The lock must be released before the joins, because a running worker needs it to record its
    // result.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void CompressionPool::Add(std::filesystem::path source, std::filesystem::path packed,
                          std::string storedName) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(Job{std::move(source), std::move(packed), std::move(storedName)});
}

void CompressionPool::Start(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

formats::ResultCode CompressionPool::Compress(const Job& job) {
  // An exception leaving a worker's thread function would end the program, so running out of
  // memory becomes a result code.
  try {
    return formats::host::CompressFile(job.source, job.packed, job.storedName);
  } catch (const std::bad_alloc&) {
    return formats::kNotEnoughMemory;
  }
}

void CompressionPool::RunUnlocked(Job& job, std::unique_lock<std::mutex>& lock) {
  // Set before unlocking, or another thread could begin the same job.
  job.begun = true;
  lock.unlock();
  const formats::ResultCode code = Compress(job);
  lock.lock();
  job.code = code;
  job.done = true;
}

void CompressionPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (firstOpen_ < jobs_.size() && jobs_[firstOpen_].begun) ++firstOpen_;
    // Workers do not wait for more work: a job added after they have ended is left to Take or
    // another Start.
    if (stopping_ || firstOpen_ == jobs_.size()) return;
    Job& job = jobs_[firstOpen_];
    RunUnlocked(job, lock);
    finished_.notify_all();
  }
}

std::optional<CompressionPool::Result> CompressionPool::Take(const std::filesystem::path& source,
                                                             const std::string& storedName) {
  std::unique_lock lock(mutex_);
  // Jobs are mostly taken in the order they were added, so the search starts at the first open one.
  while (firstUntaken_ < jobs_.size() && jobs_[firstUntaken_].taken) ++firstUntaken_;
  for (std::size_t i = firstUntaken_; i < jobs_.size(); ++i) {
    Job& job = jobs_[i];
    if (job.taken || job.source != source || job.storedName != storedName) continue;
    // Marked before the lock is released, so a second call for the same names moves on to the next
    // matching job.
    job.taken = true;
    if (!job.begun) RunUnlocked(job, lock);
    finished_.wait(lock, [&job] { return job.done; });
    return Result{job.packed, job.code};
  }
  return std::nullopt;
}

}  // namespace installer::prep
