#pragma once
// gx::LuaCallFunc: the call action scripts make; it runs a Lua function registered under the action itself.

#include "gx/actions/action_instant.h"

#include <functional>

namespace gx {

/**
 * A CallFuncN whose script callback gets (this action, the target node). The Lua function lives in the handler
 * registry under (this action, CALLFUNC); each clone registers its own id for the same function, and the
 * destructor releases the action's ids, whether or not the action was ever pushed to Lua.
 */
class LuaCallFunc : public CallFuncN
{
public:
    using ScriptCallback = std::function<void(void* self, Node* target)>;

    LuaCallFunc() = default;
    ~LuaCallFunc() override;

    /** Stores a copy of the callback; true. */
    bool initWithFunction(const ScriptCallback& func);

    /** The script callback when set; otherwise the native function of the base. */
    void execute() override;
    /** null when no Lua function is registered under this action; otherwise a copy with its own handler id. */
    LuaCallFunc* clone() const override;

private:
    ScriptCallback m_functionLua;
};

} // namespace gx
