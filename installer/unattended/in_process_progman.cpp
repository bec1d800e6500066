/*
 * Runs Program Manager commands inside the installer's own process. StartMinimized creates the
 * service once, Execute and ListGroup pass their calls on to it, and Terminate flushes it. Write
 * failures that the service reports through its callback gather in failures_, from where
 * TakeWriteFailure hands them on or the destructor prints them.
 */
#include "installer/unattended/in_process_progman.h"

#include <iostream>

#include "platform/dde/dde_client.h"

namespace installer::unattended {

InProcessProgman::InProcessProgman(platform::dos::Machine& machine, std::optional<platform::progman::XdgDirectories> xdg,
                                   platform::progman::IconThemeWriter* icons)
    : machine_(machine), xdg_(std::move(xdg)), icons_(icons) {}

// Said as the progman program says it, since these are its files written on its behalf.
InProcessProgman::~InProcessProgman() {
  // The callback captures this. Members are destroyed in reverse order, failures_ before service_,
  // so a failure reported while the service goes away would otherwise be appended to a dead
  // vector.
  if (service_) service_->onWriteFailed = nullptr;
  for (const platform::files::WriteStatus& failure : failures_)
    std::cerr << "varnholt-install: " << failure.Describe() << '\n';
}

platform::files::WriteStatus InProcessProgman::TakeWriteFailure() {
  if (failures_.empty()) return {};
  platform::files::WriteStatus first = std::move(failures_.front());
  failures_.clear();
  return first;
}

int InProcessProgman::StartMinimized() {
  // The service reads the machine's groups when it starts.
  if (!service_) {
    service_ = std::make_unique<platform::progman::ProgmanService>(machine_, xdg_, icons_);
    service_->onWriteFailed = [this](const platform::files::WriteStatus& failure) { failures_.push_back(failure); };
  }
  started_ = true;
  return platform::dde::kStartSucceeded;
}

void InProcessProgman::Execute(std::string_view command) {
  if (service_) service_->Execute(command);
}

std::optional<GroupListing> InProcessProgman::ListGroup(std::string_view name) {
  // No value means that the service was not started; after the start, an unknown group gives a
  // listing without exists being set.
  if (!service_) return std::nullopt;
  GroupListing listing;
  if (auto items = service_->ListGroup(name)) {
    listing.exists = true;
    listing.items = std::move(*items);
  }
  return listing;
}

void InProcessProgman::Terminate() {
  if (service_) service_->FlushAndTell();
}

}  // namespace installer::unattended
