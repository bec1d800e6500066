/*
 * Names the DOS error codes that the format code returns, so that a result can be passed on as a
 * DOS code without translation.
 */
#pragma once

#include "platform/dos/dos_codes.h"

namespace installer::formats {

// Results share one 16-bit space with the DOS error codes.
using ResultCode = platform::dos::ErrorCode;

inline constexpr ResultCode kOk = platform::dos::kOk;
inline constexpr ResultCode kFileNotFound = platform::dos::kFileNotFound;
inline constexpr ResultCode kAccessDenied = platform::dos::kAccessDenied;
inline constexpr ResultCode kNotEnoughMemory = platform::dos::kNotEnoughMemory;
inline constexpr ResultCode kInvalidFormat = platform::dos::kInvalidFormat;
inline constexpr ResultCode kReadError = platform::dos::kReadError;
inline constexpr ResultCode kWriteError = platform::dos::kWriteError;
inline constexpr ResultCode kOpenDenied = platform::dos::kNetworkAccessDenied;  // 65 "Access denied"
// This and kWrongParameter are given as plain numbers here instead of being taken from the DOS
// list, yet they travel in the same type.
inline constexpr ResultCode kWrongParameterCount = 1000;
inline constexpr ResultCode kWrongParameter = 1010;
inline constexpr ResultCode kSameFile = platform::dos::kSameFile;

}  // namespace installer::formats
