#include "tests/support/scheduler_pump.h"

#include "gx/base/scheduler.h"
#include "gx/director/director.h"

namespace gx::test {

Pump schedulerPump(float dt, std::chrono::milliseconds timeout)
{
    Pump pump;
    // The scheduler is fetched each round: a test may install another one on the way.
    pump.round = [dt] { Director::getInstance()->getScheduler()->update(dt); };
    pump.timeout = timeout;
    return pump;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return pumpUntil(schedulerPump(0.0f, timeout), done);
}

void pumpFor(std::chrono::milliseconds span)
{
    pumpFor(schedulerPump(), span);
}

} // namespace gx::test
