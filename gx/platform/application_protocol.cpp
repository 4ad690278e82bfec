/*
 * Destroys the pool manager once the derived classes' destructors have finished.
 */
#include "gx/platform/application_protocol.h"

#include "gx/base/autorelease_pool.h"

namespace gx {

ApplicationProtocol::~ApplicationProtocol()
{
    PoolManager::destroyInstance();
}

} // namespace gx
