#include "gx/actions/action_instant.h"

#include "gx/base/create_ref.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"

#include <new>

namespace gx {
namespace {

template <class T>
T* createPlain()
{
    auto* action = new (std::nothrow) T();
    if (action)
        action->autorelease();
    return action;
}

} // namespace

// ---- ActionInstant

bool ActionInstant::isDone() const
{
    return m_done;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float /*dt*/)
{
    float updateDt = 1.0f;
    if (detail::offerActionUpdate(m_scriptType, this, &updateDt))
        return;
    update(updateDt);
}

void ActionInstant::update(float /*t*/)
{
    m_done = true;
}

// ---- Show, Hide, ToggleVisibility

Show* Show::create()
{
    return createPlain<Show>();
}

void Show::update(float time)
{
    ActionInstant::update(time);
    if (m_target)
        m_target->setVisible(true);
}

Show* Show::clone() const
{
    return create();
}

ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Hide* Hide::create()
{
    return createPlain<Hide>();
}

void Hide::update(float time)
{
    ActionInstant::update(time);
    if (m_target)
        m_target->setVisible(false);
}

Hide* Hide::clone() const
{
    return create();
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

ToggleVisibility* ToggleVisibility::create()
{
    return createPlain<ToggleVisibility>();
}

void ToggleVisibility::update(float time)
{
    ActionInstant::update(time);
    if (m_target)
        m_target->setVisible(!m_target->isVisible());
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return create();
}

ToggleVisibility* ToggleVisibility::reverse() const
{
    return create();
}

// ---- RemoveSelf

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    return detail::finishCreate(new (std::nothrow) RemoveSelf(), &RemoveSelf::init, isNeedCleanUp);
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    m_isNeedCleanUp = isNeedCleanUp;
    return true;
}

void RemoveSelf::update(float time)
{
    ActionInstant::update(time);
    if (m_target)
        m_target->removeFromParentAndCleanup(m_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(m_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const
{
    return create(m_isNeedCleanUp);
}

// ---- FlipX, FlipY

FlipX* FlipX::create(bool x)
{
    return detail::finishCreate(new (std::nothrow) FlipX(), &FlipX::initWithFlipX, x);
}

bool FlipX::initWithFlipX(bool x)
{
    m_flipX = x;
    return true;
}

void FlipX::update(float time)
{
    ActionInstant::update(time);
    // Only sprites flip; any other node is left alone.
    if (auto* sprite = dynamic_cast<Sprite*>(m_target))
        sprite->setFlippedX(m_flipX);
}

FlipX* FlipX::clone() const
{
    return create(m_flipX);
}

FlipX* FlipX::reverse() const
{
    return create(!m_flipX);
}

FlipY* FlipY::create(bool y)
{
    return detail::finishCreate(new (std::nothrow) FlipY(), &FlipY::initWithFlipY, y);
}

bool FlipY::initWithFlipY(bool y)
{
    m_flipY = y;
    return true;
}

void FlipY::update(float time)
{
    ActionInstant::update(time);
    if (auto* sprite = dynamic_cast<Sprite*>(m_target))
        sprite->setFlippedY(m_flipY);
}

FlipY* FlipY::clone() const
{
    return create(m_flipY);
}

FlipY* FlipY::reverse() const
{
    return create(!m_flipY);
}

// ---- Place

Place* Place::create(const Vec2& pos)
{
    return detail::finishCreate(new (std::nothrow) Place(), &Place::initWithPosition, pos);
}

bool Place::initWithPosition(const Vec2& pos)
{
    m_position = pos;
    return true;
}

void Place::update(float time)
{
    ActionInstant::update(time);
    if (m_target)
        m_target->setPosition(m_position);
}

Place* Place::clone() const
{
    return create(m_position);
}

Place* Place::reverse() const
{
    return create(m_position);
}

// ---- CallFunc

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    auto init = static_cast<bool (CallFunc::*)(const std::function<void()>&)>(&CallFunc::initWithFunction);
    return detail::finishCreate(new (std::nothrow) CallFunc(), init, func);
}

CallFunc::~CallFunc()
{
    if (m_selectorTarget)
        m_selectorTarget->release();
}

bool CallFunc::initWithFunction(const std::function<void()>& func)
{
    m_function = func;
    return true;
}

void CallFunc::execute()
{
    if (m_function)
        m_function();
}

void CallFunc::update(float time)
{
    ActionInstant::update(time);
    execute();
}

CallFunc* CallFunc::clone() const
{
    auto* copy = new (std::nothrow) CallFunc();
    if (!copy)
        return nullptr;
    if (m_selectorTarget)
        copy->setTargetCallback(m_selectorTarget);
    else if (m_function)
        copy->initWithFunction(m_function);
    copy->autorelease();
    return copy;
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

void CallFunc::setTargetCallback(Ref* sel)
{
    if (sel == m_selectorTarget)
        return;
    detail::setRetained(m_selectorTarget, sel);
}

// ---- CallFuncN

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    auto init = static_cast<bool (CallFuncN::*)(const std::function<void(Node*)>&)>(&CallFuncN::initWithFunction);
    return detail::finishCreate(new (std::nothrow) CallFuncN(), init, func);
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func)
{
    m_functionN = func;
    return true;
}

void CallFuncN::execute()
{
    if (m_functionN)
        m_functionN(m_target);
}

CallFuncN* CallFuncN::clone() const
{
    auto* copy = new (std::nothrow) CallFuncN();
    if (!copy)
        return nullptr;
    if (m_selectorTarget)
        copy->setTargetCallback(m_selectorTarget);
    else if (m_functionN)
        copy->initWithFunction(m_functionN);
    copy->autorelease();
    return copy;
}

} // namespace gx
