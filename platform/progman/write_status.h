#pragma once

#include "platform/files/write_status.h"

// The outcome of writing one of the files that keep the program groups and their menu entries:
// the shared write status of platform/files.
namespace platform::progman {

using platform::files::KeepFirstFailure;
using platform::files::WriteFailure;
using platform::files::WriteStatus;

}  // namespace platform::progman
