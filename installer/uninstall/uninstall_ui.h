#pragma once

#include <string>
#include <string_view>
#include <vector>

// Everything the uninstaller shows or asks. The Qt dialog and the unattended run implement
// it; tests script it.
namespace installer::uninstall {

// What a run will do, shown before anything is touched.
struct UninstallPlan {
  std::string application;
  std::string directory;
  std::vector<std::string> removals;  // one line per thing that goes or is put back
  std::vector<std::string> keeps;     // one line per thing that stays, with the reason
};

// How a run ended.
struct UninstallOutcome {
  bool complete = false;            // everything that should go has gone
  std::vector<std::string> kept;    // what stayed, with the reason
  std::vector<std::string> failed;  // what could not be done
  // What the application directory holds that the installation did not make (a file being
  // installed when the installation was killed, a file of the user's): named, never removed.
  std::vector<std::string> leftovers;
};

class UninstallUi {
 public:
  virtual ~UninstallUi() = default;
  // True to go ahead (Remove), false to leave everything as it is (Cancel).
  virtual bool Confirm(const UninstallPlan& plan) = 0;
  // One step done; percent of the whole, 0..100.
  virtual void Progress(std::string_view step, int percent) = 0;
  virtual void Finished(const UninstallOutcome& outcome) = 0;
  // The record cannot be used: nothing was touched.
  virtual void Refused(std::string_view reason) = 0;
};

}  // namespace installer::uninstall
