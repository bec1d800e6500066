// Expanding, compressing, joining and copying distribution files, side by side with the
// programs they are measured against. The corpus is $VARNHOLT_BENCH_CORPUS when set (compare.sh
// makes one of text and binaries), else 24 MB of generated mixed data.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/support/file_ops.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/test_data.h"
#include "platform/dos/dos_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace installer::formats;

constexpr std::uint64_t kPieceSize = 1457664;  // a 1.44 MB diskette's worth

// Holds the inputs that the benchmarks share: the plain file, its compressed and gzipped forms,
// and its split pieces. The constructor also installs the emulated machine whose drive C: is this
// directory, so a benchmark must call TheCorpus() before it uses DOS paths.
struct Corpus {
  fs::path dir;
  fs::path plain;
  fs::path packed;
  fs::path gzipped;
  fs::path first_piece;
  std::uint64_t size = 0;

  Corpus() {
    // The process id keeps two runs at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("formats-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    plain = dir / "corpus.bin";
    if (const char* given = std::getenv("VARNHOLT_BENCH_CORPUS")) {
      // A copy, so that a given corpus also lies on drive C: and the original is only read.
      fs::copy_file(given, plain, fs::copy_options::overwrite_existing);
    } else {
      auto data = test::MixedData(24u << 20, 2026);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // its size is taken below.
      std::ofstream(plain, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    size = fs::file_size(plain);
    packed = dir / "CORPUS.BI_";
    gzipped = dir / "corpus.gz";
    // The pieces get a directory of their own, apart from the files the benchmarks write.
    fs::create_directories(dir / "disk");
    first_piece = dir / "disk" / "CORPUS.BI0";
    host::CompressFile(plain, packed, "CORPUS.BIN");
    Shell("gzip -6 -c '" + plain.string() + "' > '" + gzipped.string() + "'");
    host::SplitOptions options;
    options.pieceSize = kPieceSize;
    options.storedName = "CORPUS.BIN";
    host::SplitFile(plain, first_piece, options, nullptr);
    // Drive C: of the emulated machine is the corpus directory, for the installer's copy.
    platform::dos::DriveConfig drive;
    drive.letter = 'C';
    drive.hostRoot = dir;
    platform::dos::InstallMachine(platform::dos::Machine::WithDrives({drive}, dir));
  }
  ~Corpus() {
    // The machine goes first, since its drive C: points into the directory deleted next.
    platform::dos::InstallMachine(nullptr);
    std::error_code ec;
    // With the error code, a failed delete is ignored instead of throwing out of the destructor.
    fs::remove_all(dir, ec);
  }
  // Ends the whole run on a nonzero status, so a command that failed early is not timed as a fast
  // one.
  static void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
  // Probes piece numbers upward from 0 and stops at the first name that does not exist. Each entry
  // starts with a space, so the list can follow "cat" directly.
  std::string Pieces() const {
    std::string list;
    for (int n = 0;; ++n) {
      fs::path p = first_piece.parent_path() / PieceFileName(first_piece.filename().string(), n);
      if (!fs::exists(p)) break;
      list += " '" + p.string() + "'";
    }
    return list;
  }
};

const Corpus& TheCorpus() {
  // Built on the first call and kept until exit, so calling a benchmark function again does not
  // prepare the files again. The benchmarks call this before their loops, which keeps the
  // preparation out of the timing.
  static Corpus corpus;
  return corpus;
}

// Counts plain bytes for both directions, so rates compare directly: 10 iterations over the
// generated 25,165,824 bytes count as 251,658,240, however small the packed file is.
void Finish(benchmark::State& state, const Corpus& c) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.size));
}

void BM_ExpandFile(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    if (host::ExpandFile(c.packed, c.dir / "out.bin") != kOk) state.SkipWithError("expand failed");
  }
  Finish(state, c);
}

void BM_GzipDecompress(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    // The time includes starting a shell and gzip, which the in-process counterpart does not pay.
    Corpus::Shell("gzip -d -c '" + c.gzipped.string() + "' > '" + (c.dir / "out.bin").string() + "'");
  }
  Finish(state, c);
}

void BM_CpCommand(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    Corpus::Shell("cp '" + c.plain.string() + "' '" + (c.dir / "out.bin").string() + "'");
  }
  Finish(state, c);
}

void BM_CompressFile(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    if (host::CompressFile(c.plain, c.dir / "OUT.BI_", "CORPUS.BIN") != kOk) {
      state.SkipWithError("compress failed");
    }
  }
  Finish(state, c);
}

void BM_Gzip6(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    Corpus::Shell("gzip -6 -c '" + c.plain.string() + "' > '" + (c.dir / "out.gz").string() + "'");
  }
  Finish(state, c);
}

void BM_JoinSplitFile(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  fs::create_directories(c.dir / "joined");
  for (auto _ : state) {
    // A fresh string for each iteration, so nothing a call might do to it reaches the next one.
    std::string path = c.first_piece.string();
    if (host::JoinSplitFile(path, c.dir / "joined") != kOk) state.SkipWithError("join failed");
  }
  Finish(state, c);
}

void BM_CatCommand(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  // Built before the loop, so that looking for the pieces is not timed.
  const std::string command = "cat" + c.Pieces() + " > '" + (c.dir / "cat.bin").string() + "'";
  for (auto _ : state) Corpus::Shell(command);
  Finish(state, c);
}

void BM_CopyDiskFile(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  for (auto _ : state) {
    if (installer::CopyDiskFile("C:\\CORPUS.BIN", "C:\\COPY.BIN") != 0) state.SkipWithError("copy failed");
  }
  Finish(state, c);
}

// Real time is needed because gzip, cp and cat work in child processes, whose processor time is
// not counted as this process's own.
BENCHMARK(BM_ExpandFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipDecompress)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gzip6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinSplitFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDiskFile)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
