#pragma once
// gx::ActionInstant, the base of actions that do one thing at their first step and are done, and the instant
// actions: Show, Hide, ToggleVisibility, RemoveSelf, FlipX, FlipY, Place, CallFunc and CallFuncN.

#include "gx/actions/action.h"
#include "gx/base/math/vec2.h"

#include <functional>

namespace gx {

/** Duration 0. The first step calls update(1), which sets the done flag; each start clears it again. */
class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant() = default;

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override;
    /** The base start, then the done flag is cleared. */
    void startWithTarget(Node* target) override;
    /** Ignores dt and calls update(1), unless the script engine takes the update first. */
    void step(float dt) override;
    /** Sets the done flag; subclasses set it first, then act on the target. */
    void update(float t) override;

protected:
    bool m_done = false;
};

/** Makes the node visible. */
class Show : public ActionInstant
{
public:
    static Show* create();

    void update(float time) override;
    Show* clone() const override;
    /** A Hide. */
    ActionInstant* reverse() const override;
};

/** Makes the node invisible. */
class Hide : public ActionInstant
{
public:
    static Hide* create();

    void update(float time) override;
    Hide* clone() const override;
    /** A Show. */
    ActionInstant* reverse() const override;
};

/** Flips the node's visibility. */
class ToggleVisibility : public ActionInstant
{
public:
    static ToggleVisibility* create();

    void update(float time) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
};

/** Removes the node from its parent; with cleanup its actions and scheduled callbacks stop too. */
class RemoveSelf : public ActionInstant
{
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);

    bool init(bool isNeedCleanUp);

    void update(float time) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

protected:
    bool m_isNeedCleanUp = true;
};

/** Sets a sprite's horizontal flip; on a node that is no sprite it does nothing. */
class FlipX : public ActionInstant
{
public:
    static FlipX* create(bool x);

    bool initWithFlipX(bool x);

    void update(float time) override;
    FlipX* clone() const override;
    /** The opposite flag. */
    FlipX* reverse() const override;

protected:
    bool m_flipX = false;
};

/** Sets a sprite's vertical flip; on a node that is no sprite it does nothing. */
class FlipY : public ActionInstant
{
public:
    static FlipY* create(bool y);

    bool initWithFlipY(bool y);

    void update(float time) override;
    FlipY* clone() const override;
    FlipY* reverse() const override;

protected:
    bool m_flipY = false;
};

/** Puts the node at a position. */
class Place : public ActionInstant
{
public:
    static Place* create(const Vec2& pos);

    bool initWithPosition(const Vec2& pos);

    void update(float time) override;
    Place* clone() const override;
    Place* reverse() const override;

protected:
    Vec2 m_position;
};

/** Calls a function once per start. An object set with setTargetCallback is only kept alive. */
class CallFunc : public ActionInstant
{
public:
    /** An autoreleased action holding a copy of func (which may be empty). */
    static CallFunc* create(const std::function<void()>& func);

    CallFunc() = default;
    ~CallFunc() override;

    bool initWithFunction(const std::function<void()>& func);

    /** Calls the function when there is one. */
    virtual void execute();

    void update(float time) override;
    /** A copy: with a held object it keeps that object and gets no function; otherwise it gets the function. */
    CallFunc* clone() const override;
    /** The copy clone makes, through the virtual clone. */
    CallFunc* reverse() const override;

    /** The object held alive, not retained for the caller. */
    Ref* getTargetCallback() const { return m_selectorTarget; }
    /** Holds the object (retained) in place of the previous one. */
    void setTargetCallback(Ref* sel);

protected:
    Ref* m_selectorTarget = nullptr;
    std::function<void()> m_function;
};

/** Calls a function with the target node once per start. */
class CallFuncN : public CallFunc
{
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    CallFuncN() = default;

    bool initWithFunction(const std::function<void(Node*)>& func);

    /** Calls the function with the target when there is one. */
    void execute() override;
    CallFuncN* clone() const override;

protected:
    std::function<void(Node*)> m_functionN;
};

} // namespace gx
