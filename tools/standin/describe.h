// A one-way message in a few words, for people.
#pragma once

#include <string>

#include "standin/notification.h"

namespace standin {

// Cuts the text short, and leaves nothing in it that could steer a terminal.
std::string one_short_line(std::string text);

// As one short line.
std::string describe(const Notification& notification);

}  // namespace standin
