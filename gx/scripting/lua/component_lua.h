#pragma once
// gx::ComponentLua: a node component whose onEnter, onExit and update are the functions of a Lua script's table.

#include "gx/scene/component.h"

#include <string>

namespace gx {

/**
 * Runs its script once, at creation, in the current Lua state. A script that returns a table is loaded: the table
 * is kept in that state's registry table "component" under the component's index key, its entries join the
 * shared gx.ComponentLua class table, and its onEnter(self), onExit(self) and update(self, seconds) are called.
 * Anything else (missing or empty file, compile or run error, another result) leaves the component unloaded: it
 * attaches like any component and calls nothing. Main thread only.
 */
class ComponentLua : public Component
{
public:
    /** Names of the script functions called. */
    static constexpr const char* kOnEnter = "onEnter";
    static constexpr const char* kOnExit = "onExit";
    static constexpr const char* kUpdate = "update";
    /** The registry table of the script tables, by index key. */
    static constexpr const char* kRegistryTable = "component";

    /** A new autoreleased component running the script (name adjusted, see adjustScriptFileName); null (logged)
     *  when the name cannot name a script (see isScriptName) or allocation fails. */
    static ComponentLua* create(const std::string& scriptFileName);

    /** Names create takes: not empty, and longer than 4 characters unless a file of that name exists. */
    static bool isScriptName(const std::string& scriptFileName);

    /**
     * The file actually run: the name stays when the file exists; otherwise "x.lua" becomes "x.luac" and any
     * other name has its last five characters replaced by ".lua" (so "x.luac" becomes "x.lua"). Names of 4
     * characters or fewer are an engine assertion and stay as they are.
     */
    static void adjustScriptFileName(std::string& scriptFileName);

    /** Runs the script of that name, unchanged, in the current Lua state (unloaded when it cannot). */
    explicit ComponentLua(const std::string& scriptFileName);
    /** Removes the component's table from the registry table of the current state. */
    ~ComponentLua() override;

    /** Pushes the registry table "component" (nil when the current state has none) and, above it, the
     *  component's script table (nil when not stored) onto the current stack; returns null. */
    void* getScriptObject() const;

    /** Calls the script's update(self, seconds). */
    void update(float delta) override;
    /** Calls the script's onEnter(self). */
    void onEnter() override;
    /** Calls the script's onExit(self). */
    void onExit() override;

    /** The adjusted name given to create. */
    const std::string& getScriptFileName() const { return m_scriptFileName; }
    /** True when the script ran and returned a table. */
    bool isLoaded() const { return m_loaded; }
    /** The key of the script table in the registry table "component"; empty until stored. */
    const std::string& getIndexKey() const { return m_indexKey; }

protected:
    bool init() override;

private:
    void loadScript();
    void storeTable();
    // Calls the script table's function with the component and numArgs values pushed by pushArgs.
    template <typename PushArgs>
    void callScriptFunction(const char* name, int numArgs, PushArgs pushArgs);

    std::string m_scriptFileName;
    bool m_loaded = false;
    std::string m_indexKey;
};

} // namespace gx
