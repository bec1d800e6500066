#pragma once

#include "platform/dos/dos_codes.h"

namespace varnholt::formats {

// Results share one 16-bit space with the DOS error codes.
using ResultCode = dos::ErrorCode;

inline constexpr ResultCode kOk = dos::kOk;
inline constexpr ResultCode kFileNotFound = dos::kFileNotFound;
inline constexpr ResultCode kAccessDenied = dos::kAccessDenied;
inline constexpr ResultCode kNotEnoughMemory = dos::kNotEnoughMemory;
inline constexpr ResultCode kInvalidFormat = dos::kInvalidFormat;
inline constexpr ResultCode kReadError = dos::kReadError;
inline constexpr ResultCode kWriteError = dos::kWriteError;
inline constexpr ResultCode kOpenDenied = dos::kNetworkAccessDenied;  // 65 "Access denied"
inline constexpr ResultCode kWrongParameterCount = 1000;
inline constexpr ResultCode kWrongParameter = 1010;
inline constexpr ResultCode kSameFile = dos::kSameFile;

}  // namespace varnholt::formats
