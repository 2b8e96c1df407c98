// The SD card image file an image run was given (the runner's --card FILE), for boards with a
// card socket: a raw disk image from sector 0, which the card reads and writes in place.
#pragma once
#include <string>

namespace sim {

// Empty when the run was given no card: the socket stays empty.
const std::string& card_image_file();

}  // namespace sim
