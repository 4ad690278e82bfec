#pragma once
// gx::ScopeFlag: marks a loop as running for a scope, so that a call it makes can tell it is inside.

namespace gx {

/** Sets the flag for the scope's lifetime and clears it however the scope is left. */
class ScopeFlag
{
public:
    explicit ScopeFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopeFlag() { m_flag = false; }
    ScopeFlag(const ScopeFlag&) = delete;
    ScopeFlag& operator=(const ScopeFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace gx
