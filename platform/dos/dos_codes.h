#pragma once

#include <cstdint>
#include <utility>

// Error codes, attribute bits and result type of the emulated DOS services.
namespace platform::dos {

using ErrorCode = std::uint16_t;

inline constexpr ErrorCode kOk = 0;
inline constexpr ErrorCode kInvalidFunction = 1;
inline constexpr ErrorCode kFileNotFound = 2;
inline constexpr ErrorCode kPathNotFound = 3;
inline constexpr ErrorCode kTooManyOpenFiles = 4;
inline constexpr ErrorCode kAccessDenied = 5;
inline constexpr ErrorCode kInvalidHandle = 6;
inline constexpr ErrorCode kNotEnoughMemory = 8;
inline constexpr ErrorCode kInvalidFormat = 11;
inline constexpr ErrorCode kInvalidAccessCode = 12;
inline constexpr ErrorCode kInvalidDrive = 15;
inline constexpr ErrorCode kRemoveCurrentDirectory = 16;
inline constexpr ErrorCode kNotSameDevice = 17;
inline constexpr ErrorCode kNoMoreFiles = 18;
inline constexpr ErrorCode kWriteProtected = 19;
inline constexpr ErrorCode kDriveNotReady = 21;
inline constexpr ErrorCode kReadError = 29;
inline constexpr ErrorCode kWriteError = 30;
inline constexpr ErrorCode kGeneralFailure = 31;
inline constexpr ErrorCode kSharingViolation = 32;
inline constexpr ErrorCode kNetworkAccessDenied = 65;
inline constexpr ErrorCode kSameFile = 6000;
inline constexpr ErrorCode kUserBreak = 9999;

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// Open modes: access in the low bits, sharing in bits 4 to 6.
inline constexpr int kOpenRead = 0x00;
inline constexpr int kOpenWrite = 0x01;
inline constexpr int kOpenReadWrite = 0x02;
inline constexpr int kShareDenyAll = 0x10;
inline constexpr int kShareDenyWrite = 0x20;
inline constexpr int kShareDenyRead = 0x30;
inline constexpr int kShareDenyNone = 0x40;

// Seek origins.
inline constexpr int kSeekStart = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

// What a host call was doing when it failed; I/O errors become a read or a write error.
enum class IoContext { Other, Read, Write };

// The DOS code for a host errno value.
ErrorCode ErrorFromErrno(int err, IoContext context = IoContext::Other);

// A value or the DOS error code that prevented it.
template <typename T>
struct Result {
  ErrorCode error = kOk;
  T value{};

  bool ok() const { return error == kOk; }
  static Result Fail(ErrorCode code) { return Result{code, T{}}; }
  static Result Of(T v) { return Result{kOk, std::move(v)}; }
};

// The code of the most recent failed DOS call made through the installer's wrappers.
// Single-threaded by design: the installer runs every DOS call on its one UI thread.
extern std::uint16_t LastDosError;

}  // namespace platform::dos
