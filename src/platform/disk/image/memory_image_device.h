// A sector device over a diskette image held in memory. It is never writable: a packed
// medium is a write-protected diskette.
#pragma once

#include "platform/disk/image/memory_image.h"
#include "platform/disk/medium/sector_device.h"

#include <memory>

std::unique_ptr<SectorDevice> memory_image_device(std::shared_ptr<const MemoryImage> image);
