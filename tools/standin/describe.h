// A one-way message in a few words, for people.
#pragma once

#include <string>

#include "standin/notification.h"

namespace standin {

// One short line, with nothing in it that could steer a terminal.
std::string describe(const Notification& notification);

}  // namespace standin
