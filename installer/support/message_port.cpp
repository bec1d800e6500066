/*
 * Passes dialogs and message pumping to one port shared by the whole program, and falls back to
 * standard error or plain success while none is set.
 */
#include "installer/support/message_port.h"

#include <cstdio>
#include <string>

namespace installer {

namespace {
MessagePort* g_port = nullptr;
}  // namespace

void SetMessagePort(MessagePort* port) { g_port = port; }

MessagePort* CurrentMessagePort() { return g_port; }

void ShowErrorBox(std::string_view text, std::string_view caption, int icon) {
  std::string_view shownCaption = caption.empty() ? std::string_view("Error") : caption;
  if (g_port != nullptr) {
    g_port->ShowErrorBox(text, shownCaption, icon);
    return;
  }
  // A string_view need not end in a zero, so its length is given.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(shownCaption.size()), shownCaption.data(),
               static_cast<int>(text.size()), text.data());
}

bool PumpMessages() { return g_port == nullptr || g_port->PumpMessages(); }

}  // namespace installer
