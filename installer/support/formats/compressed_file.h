#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/support/formats/byte_stream.h"
#include "installer/support/formats/file_port.h"
#include "installer/support/formats/result_codes.h"

namespace installer::formats {

// "ZANLZSS2" header: magic, the NUL-terminated 8.3 name in 13 bytes, the expanded size (32 bits,
// little-endian); the LZSS stream follows at offset 25.
inline constexpr char kCompressedMagic[] = "ZANLZSS2";
inline constexpr std::size_t kMagicSize = 8;
inline constexpr std::size_t kStoredNameField = 13;
inline constexpr std::size_t kCompressedHeaderSize = kMagicSize + kStoredNameField + 4;

// The name held in a 13-byte name field: up to its first zero byte, at most 13 characters.
std::string StoredName(const std::uint8_t* field);

// The upper-case 8.3 form of a host file name: at most 8 characters before the first dot and 3
// after it.
std::string DosNameOf(const std::string& host_name);

// `name` first receives the file-name part of `path`, then, on success, the name in the header.
// 65 when the file cannot be opened, 29 for a short header, 11 for a wrong magic or a stored name
// that is not a plain file name.
ResultCode ReadCompressedName(FilePort& files, std::string& name, const std::string& path);

// Expands a compressed file with the source's time; on any failure nothing stands under
// `dest`'s name that was not there before. A stream that gives fewer bytes than the header's
// size is a damaged file: 11, and no output.
ResultCode ExpandFile(FilePort& files, const std::string& source, const std::string& dest);

// The decoding stage of ExpandFile: decodes `stream` into `out`, stamps and commits it; 11
// without a commit when fewer than `expected_size` bytes came out.
ResultCode DecodeInto(ByteSource& stream, OutputFile& out, const FileStamp& stamp, std::uint32_t expected_size);

// The same on host paths, for the preparation tool.
namespace host {

ResultCode ReadCompressedName(std::string& name, const std::filesystem::path& path);
ResultCode ExpandFile(const std::filesystem::path& source, const std::filesystem::path& dest);

// Writes `dest` as a compressed copy of `source` that stores `storedName` (at most 12
// characters, a plain file name) and carries the source's modification time. A large file is
// searched on up to `threads` threads; the output is the same for any number.
ResultCode CompressFile(const std::filesystem::path& source, const std::filesystem::path& dest,
                        const std::string& storedName, unsigned threads = 1);

}  // namespace host
}  // namespace installer::formats
