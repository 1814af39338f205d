#include "default_link.h"
#include "libusb_communication.h"

std::unique_ptr<ICommunicationBase> CreateDefaultLink() { return std::make_unique<CLibusbCommunication>(); }
