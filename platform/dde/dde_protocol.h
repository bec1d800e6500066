#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The wire form of the conversation between the installer and `progman`: one request
// per line ("VERB" or "VERB payload"), answered by one reply line. The socket lives in
// <prefix>/run, a directory that only its owner may enter.
namespace platform::dde {

inline constexpr std::string_view kRequestPing = "PING";
inline constexpr std::string_view kRequestExecute = "EXECUTE";
inline constexpr std::string_view kRequestHide = "HIDE";
inline constexpr std::string_view kRequestShow = "SHOW";
// "LIST group name": the group's items, answered "OK" and one TAB-separated name and command
// line per item, or "FAIL" when there is no such group.
inline constexpr std::string_view kRequestList = "LIST";

inline constexpr std::string_view kReplyOk = "OK";
inline constexpr std::string_view kReplyFail = "FAIL";
inline constexpr std::string_view kReplyError = "ERROR";

// Longest request line the server reads; longer ones end the connection.
inline constexpr std::size_t kMaxLineLength = 64 * 1024;

enum class RequestKind { Ping, Execute, Hide, Show, List, Unknown };

struct Request {
  RequestKind kind = RequestKind::Unknown;
  std::string payload;  // the execute string, or the group name of a listing
};

// One item of a group listing.
struct ListedItem {
  std::string name;
  std::string commandLine;
  bool operator==(const ListedItem&) const = default;
};

// The reply line of a listing, without its newline: "OK", then for each item a TAB, its name, a
// TAB and its command line, with '%', TAB and control bytes written as %XX.
std::string EncodeListing(const std::vector<ListedItem>& items);
// Nothing when the line is not an "OK" listing.
std::optional<std::vector<ListedItem>> DecodeListing(std::string_view line);

// A line without its terminating newline; a trailing carriage return is dropped.
Request ParseRequestLine(std::string_view line);

// The line for a request, newline included; nullopt when the payload holds a line
// break or a NUL, which the line framing cannot carry.
std::optional<std::string> EncodeRequest(RequestKind kind, std::string_view payload = {});

// $VARNHOLT_PREFIX, else $HOME/.local/share/varnholt.
std::filesystem::path DefaultPrefix();

std::filesystem::path RunDirectory(const std::filesystem::path& prefix);
std::filesystem::path ProgmanSocketPath(const std::filesystem::path& prefix);
std::filesystem::path ProgmanLockPath(const std::filesystem::path& prefix);

// Creates the directory (mode 0700) when missing and takes group and other read access away
// when it exists. Fails when it is a symbolic link, not a directory, not the user's own, or
// writable by group or others.
bool MakePrivateDirectory(const std::filesystem::path& dir, std::string* error = nullptr);

// True when the directory is the user's own, not a symbolic link, and closed to others.
bool IsPrivateDirectory(const std::filesystem::path& dir);

}  // namespace platform::dde
