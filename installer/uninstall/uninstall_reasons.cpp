/*
 * Holds the wording for each Reason and joins it to the name of whatever was kept. Because finds
 * its text through ReasonText, while BecauseOfLink names the link that was met instead of using
 * the general wording for kLinkMet.
 */
#include "installer/uninstall/uninstall_reasons.h"

#include <array>
#include <utility>

namespace installer::uninstall {
namespace {

// A new Reason needs a row here and a larger count. Without the row the code still builds, and
// ReasonText gives only its fallback word.
constexpr std::array<std::pair<Reason, std::string_view>, 14> kReasons{{
    {Reason::kChanged, "changed since the installation"},
    {Reason::kShared, "shared with other programs"},
    {Reason::kReplacedEarlier, "it replaced a file that was there before"},
    {Reason::kBackupNotAsMade, "its backup is not what the installation saved"},
    {Reason::kBackupUnrecorded, "the record does not say what its backup held"},
    {Reason::kNotInstalled, "the installation did not install the file it was saved for"},
    {Reason::kKeyPresent, "the key is there again"},
    {Reason::kUntrusted,
     "outside the application directory, and the record lies in that directory, where it is "
     "not trusted"},
    {Reason::kItemChanged, "its command line is not the one the installation added"},
    {Reason::kItemElsewhere, "it does not start anything in the application directory"},
    {Reason::kGroupNotOurs, "it holds other items or was there before"},
    {Reason::kNoShell, "the program manager cannot be asked"},
    {Reason::kNotEmpty, "not empty"},
    {Reason::kLinkMet, "a link on its path is not followed"},
}};

}  // namespace

std::string_view ReasonText(Reason reason) {
  for (const auto& [key, text] : kReasons) {
    if (key == reason) return text;
  }
  return "kept";
}

// For example, "C:\APP" with kNotEmpty gives "C:\APP: not empty".
std::string Because(std::string_view what, Reason reason) {
  return std::string(what) + ": " + std::string(ReasonText(reason));
}

std::string BecauseOfLink(std::string_view what, std::string_view link) {
  return std::string(what) + ": " + std::string(link) + " is a link; not followed";
}

}  // namespace installer::uninstall
