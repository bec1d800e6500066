#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

// Plain message boxes with the caption and the buttons a program asks for.
// The result is the id of the chosen button.
namespace platform::ui {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };

inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

struct MessageBoxRequest {
  QWidget* owner = nullptr;
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
};

int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                   MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

// Lets tests answer message boxes without showing them; an empty hook restores
// the real boxes. Returns the previous hook.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform::ui
