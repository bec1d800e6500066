#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dde/dde_protocol.h"
#include "platform/files/unique_fd.h"

// The installer's side of the conversation with `progman`: find it, start it, send it
// command strings, hide and show its window. Plain POSIX, no toolkit.
namespace platform::dde {

// An open connection to a running `progman`; it stands for the program's window.
class ProgmanLink {
 public:
  // Connects to the `progman` of the prefix and checks that it answers. Nothing when no
  // `progman` runs there, or when the socket's directory is not private to the user.
  static std::optional<ProgmanLink> Connect(const std::filesystem::path& prefix, int replyTimeoutMs = 5000);

  ProgmanLink(ProgmanLink&& other) noexcept = default;
  ProgmanLink& operator=(ProgmanLink&& other) noexcept = default;
  ProgmanLink(const ProgmanLink&) = delete;
  ProgmanLink& operator=(const ProgmanLink&) = delete;

  // Sends one execute string; true when `progman` carried out every command in it.
  bool Execute(std::string_view commands);
  // Hides or shows the window without activating it.
  bool Hide();
  bool Show();
  bool Ping();
  // The items of a group: nothing when the group does not exist or the link failed; `known`
  // (when given) tells the two apart, false meaning that `progman` could not be asked.
  std::optional<std::vector<ListedItem>> ListGroup(std::string_view name, bool* known = nullptr);

  bool IsOpen() const { return fd_.valid(); }

 private:
  explicit ProgmanLink(platform::files::UniqueFd fd) : fd_(std::move(fd)) {}
  bool RoundTrip(RequestKind kind, std::string_view payload);
  std::optional<std::string> Ask(RequestKind kind, std::string_view payload);
  bool ReadReplyLine(std::string& line);
  void Close();

  platform::files::UniqueFd fd_;
  std::string received_;
};

// True when a `progman` answers on the prefix's socket.
bool FindProgman(const std::filesystem::path& prefix);

struct StartResult {
  // As the old program starter reports it: 32 or above on success, else an error code
  // (0 out of resources, 2 file not found, 3 path not found, 5 access denied, 11 not a program).
  int code = 0;
  pid_t pid = -1;  // of the started `progman`, when known
  int error = 0;   // the errno behind a failed start
};

inline constexpr int kStartSucceeded = 33;

// Starts `program` as `progman` for the prefix, without a window (it ends by itself once no
// client has been connected for a moment), detached from the caller (own session, standard
// streams on /dev/null). A program name without a
// slash is looked up in PATH.
StartResult StartProgman(const std::filesystem::path& program, const std::filesystem::path& prefix);

// The `progman` beside the running executable when there is one, else "progman" (from PATH).
std::filesystem::path DefaultProgmanProgram();

}  // namespace platform::dde

namespace platform::dde {

// The installer's view of `progman` for one prefix, one step per operation of the old
// shell conversation: find the window, start the program, hide, initiate, execute,
// terminate, show. Each step reports failure and leaves the next one possible.
class ProgmanShell {
 public:
  explicit ProgmanShell(std::filesystem::path prefix, std::filesystem::path program = DefaultProgmanProgram());

  // True when a `progman` answers; the connection is kept for the later steps.
  bool FindWindow();
  // The program starter's result: 32 or above when `progman` was started.
  int StartMinimized();
  bool HideWindow();
  bool ShowWindow();
  bool Initiate();
  bool Execute(std::string_view command);
  // As ProgmanLink::ListGroup.
  std::optional<std::vector<ListedItem>> ListGroup(std::string_view name, bool* known = nullptr);
  void Terminate();

  // The process started by the last StartMinimized, when there was one.
  pid_t StartedPid() const { return startedPid_; }

 private:
  ProgmanLink* Link();

  std::filesystem::path prefix_;
  std::filesystem::path program_;
  std::optional<ProgmanLink> link_;
  pid_t startedPid_ = -1;
};

}  // namespace platform::dde
