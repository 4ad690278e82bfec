-- The updater's start script runs first, in a Lua state of its own. This game has nothing to update: it hands over
-- at once, and src/main.lua starts in a fresh state.
gx.AssetsManagerEx:getInstance():onLuaSuccess()
