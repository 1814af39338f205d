#include "link_factory.h"

#include <utility>

#include "default_link.h"
#include "framework/lock.h"

namespace {
CLock g_factoryLock;
LinkFactory g_factory;
}  // namespace

std::unique_ptr<ICommunicationBase> CreateLink() {
    LinkFactory factory;
    {
        CLockHold hold(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory() : CreateDefaultLink();
}

LinkFactory SetLinkFactory(LinkFactory factory) {
    CLockHold hold(g_factoryLock);
    return std::exchange(g_factory, std::move(factory));
}
