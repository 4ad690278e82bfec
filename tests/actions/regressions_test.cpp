// Regression tests of the actions.
#include "gx/actions/action_manager.h"
#include "gx/actions/property_actions.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"
#include "gx/scene/node.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

// A script keeps fadeIn:reverse() and drops the original: the reversed fade reads its partner when it starts, so
// it must keep the partner alive (run under AddressSanitizer).
TEST(Regression, Issue42_ReversedFadeKeepsItsPartnerAlive)
{
    Director::getInstance();
    auto* manager = new ActionManager();
    Node* node = Node::create();
    node->setOpacity(90);

    FadeOut* fadeOut = FadeOut::create(1);
    fadeOut->retain();
    fadeOut->startWithTarget(node);
    fadeOut->update(1);
    FadeTo* reversed = fadeOut->reverse();
    reversed->retain();
    fadeOut->release();
    PoolManager::getInstance()->getCurrentPool()->clear();

    node = Node::create();
    node->setOpacity(0);
    manager->addAction(reversed, node, false);
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(90, node->getOpacity()) << "up to where the partner started";
    reversed->release();
    manager->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx::test
