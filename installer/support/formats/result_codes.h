#pragma once

#include <cstdint>

namespace varnholt::formats {

// Results share one 16-bit space with the DOS error codes.
using ResultCode = std::uint16_t;

inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kFileNotFound = 2;
inline constexpr ResultCode kAccessDenied = 5;
inline constexpr ResultCode kNotEnoughMemory = 8;
inline constexpr ResultCode kInvalidFormat = 11;
inline constexpr ResultCode kReadError = 29;
inline constexpr ResultCode kWriteError = 30;
inline constexpr ResultCode kOpenDenied = 65;
inline constexpr ResultCode kWrongParameterCount = 1000;
inline constexpr ResultCode kWrongParameter = 1010;
inline constexpr ResultCode kSameFile = 6000;

}  // namespace varnholt::formats
