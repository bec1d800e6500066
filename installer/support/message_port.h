#pragma once

#include <string_view>

// What the support library asks of the installer's user interface: showing the message dialog
// and keeping the screen alive during long steps. The installer UI implements it; tests fake it.
namespace installer {

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  // Shows the message dialog modally: the text, the caption, the icon resource by number.
  virtual void ShowErrorBox(std::string_view text, std::string_view caption, int icon) = 0;
  // Processes every pending message; false when a quit request was met (it stays pending).
  virtual bool PumpMessages() = 0;
};

// The port the functions below use; none at start. Not owned.
void SetMessagePort(MessagePort* port);
MessagePort* CurrentMessagePort();

// The caption is "Error" when none is given. Without a port the text goes to standard error.
void ShowErrorBox(std::string_view text, std::string_view caption = {}, int icon = 1001);
// True when there is no port.
bool PumpMessages();

}  // namespace installer
