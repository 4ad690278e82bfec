#include "gx/platform/linux/gx_motion_manager_linux.h"

#include "gx/base/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gx {

namespace {

// Every manager alive, in creation order.
std::vector<GXMotionManager*>& liveManagers()
{
    static std::vector<GXMotionManager*> s_managers;
    return s_managers;
}

bool isLive(const GXMotionManager* manager)
{
    const std::vector<GXMotionManager*>& managers = liveManagers();
    return std::find(managers.begin(), managers.end(), manager) != managers.end();
}

} // namespace

GXMotionManager::GXMotionManager()
{
    liveManagers().push_back(this);
}

GXMotionManager::~GXMotionManager()
{
    std::vector<GXMotionManager*>& managers = liveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void GXMotionManager::setAccelerometerUpdateInterval(double interval)
{
    if (!std::isfinite(interval) || interval < 0.0) {
        gx::log("GXMotionManager::setAccelerometerUpdateInterval: refused %g seconds", interval);
        return;
    }
    m_accelerometerUpdateInterval = interval;
}

void GXMotionManager::startAccelerometerUpdates(const AccelerometerHandler& handler)
{
    m_handler = handler;
}

void GXMotionManager::stopAccelerometerUpdates()
{
    m_handler = nullptr;
}

void GXMotionManager::deliverSample(const GXAccelerometerData& data)
{
    // A handler may stop, start or destroy managers; each one is checked again just before its call.
    const std::vector<GXMotionManager*> managers = liveManagers();
    for (GXMotionManager* manager : managers) {
        if (!isLive(manager) || !manager->isAccelerometerActive())
            continue;
        // The handler is copied so that it may replace itself while it runs.
        const AccelerometerHandler handler = manager->m_handler;
        handler(data);
    }
}

} // namespace gx
