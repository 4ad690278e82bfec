#pragma once
// gx::ProgressTo and gx::ProgressFromTo: move the percentage of a progress timer (or a loading bar) over time.

#include "gx/actions/action_interval.h"

namespace gx {

class Node;

namespace detail {
/** How the progress actions reach a loading bar, a widget built above the actions; null until one registers. */
struct PercentBarAccess
{
    bool (*isBar)(Node* node);
    float (*getPercent)(Node* node);
    void (*setPercent)(Node* node, float percent);
};
/** Installs (or with null removes) the loading-bar access; the widget library calls it once. */
void setPercentBarAccess(const PercentBarAccess* access);
} // namespace detail

/** Shared target handling: a loading bar, else a ProgressTimer; any other target is refused at start (no-op). */
class ProgressActionBase : public ActionInterval
{
public:
    void startWithTarget(Node* target) override;

protected:
    float readPercent() const;
    void writePercent(float percent);

    enum class Display { None, Timer, Bar };
    /** The kind found at start while the target still is one: a script may give the action another target, and a
     *  dying node clears it. */
    Display currentDisplay() const;

    Display m_display = Display::None;
};

/** Moves the display from wherever it stands at each start to a percentage. */
class ProgressTo : public ProgressActionBase
{
public:
    static ProgressTo* create(float duration, float percent);

    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    /** null: this action cannot be reversed. */
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float m_to = 0.0f;
    float m_from = 0.0f;
};

/** Moves the display between two fixed percentages. */
class ProgressFromTo : public ProgressActionBase
{
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    /** The two percentages swapped. */
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float m_to = 0.0f;
    float m_from = 0.0f;
};

} // namespace gx
