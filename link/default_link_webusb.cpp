#include "default_link.h"
#include "webusb_communication.h"

std::unique_ptr<ICommunicationBase> CreateDefaultLink() { return std::make_unique<CWebUsbCommunication>(); }
