// Every entry of every registered class, called by a hostile script: bad receivers and bad arguments in each slot,
// chosen by a fixed rule so a run is repeatable and takes seconds. Run under AddressSanitizer and UBSan too: no call
// may crash; each ends in a result or a Lua error.
#include "tests/scripting/lua/lua_engine_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gx {
namespace {

// The caller, in Lua. Classes are the registry's tolua++ metatables; entries their function fields. Each entry is
// called with a few bad receivers (one argument each), then on its real receiver (the class table, and a live
// object of the class when a script can make one) with 0 to 4 arguments drawn from the bad values.
constexpr const char kCaller[] = R"lua(
local registry = debug.getregistry()
local supers = registry.tolua_super
-- Entries left out, each with its reason; the test lists them and counts them. Keys are "<class>:<entry>" or
-- "<class>:*" for a whole class.
local skipped = {
  ['gx.Director:endToLua'] = 'ends the director the harness draws with',
  ['gx.Director:end'] = 'ends the director the harness draws with',
  ['gx.Director:purgeDirector'] = 'ends the director the harness draws with',
  ['gx.Director:restart'] = 'ends the director the harness draws with',
  ['gx.Director:mainLoop'] = 'runs the frames of the harness itself',
  ['gx.Director:popScene'] = 'takes the harness scene away',
  ['gx.Director:popToRootScene'] = 'takes the harness scene away',
  ['gx.Director:popToSceneStackLevel'] = 'takes the harness scene away',
  ['gx.Director:replaceScene'] = 'takes the harness scene away',
  ['gx.Director:runWithScene'] = 'takes the harness scene away',
  ['gx.Director:pushScene'] = 'takes the harness scene away',
  ['gx.FileUtils:setSearchPaths'] = 'moves the files the harness reads',
  ['gx.FileUtils:purgeCachedEntries'] = 'harmless, but drops what later tests read',
  ['gx.FileUtils:destroyInstance'] = 'takes the file layer from the harness',
  ['gx.Scheduler:setTimeScale'] = 'changes the clock of the harness',
}

local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do if type(k) == 'string' then keys[#keys + 1] = k end end
  table.sort(keys)
  return keys
end

local classes = {}
for _, name in ipairs(sortedKeys(registry)) do
  local mt = registry[name]
  if type(mt) == 'table' and supers[mt] and not name:find('^const ') then
    classes[#classes + 1] = name
  end
end

local anyNode = gx.Node:create()
local anyValue = gxexp.AudioEngine:getDefaultProfile()
local bad = {
  nil, true, -1, 0, 2^31, -2^31 - 1, 2^53, 1e300, -1/0, 1/0, 0/0, '', 'x', '../../../etc/passwd',
  {}, {1, 2, 3}, {x = 1/0, y = 0/0, width = -1, height = 1e300, r = -1, g = 300}, function() end, anyNode, anyValue,
  gx.Node, 2^63, -0.5, 65536,
}
local badCount = 24

local state = {classes = #classes, entries = 0, calls = 0, errors = 0, skipped = {}}
local seed = 1
local function pick()
  -- A fixed linear congruential draw: the same calls on every run.
  seed = (seed * 1103515245 + 12345) % 2147483648
  return bad[seed % badCount + 1]
end

local function call(f, receiver, argc, key)
  local args = {}
  for i = 1, argc do args[i] = pick() end
  state.calls = state.calls + 1
  local ok = pcall(f, receiver, unpack(args, 1, argc))
  if not ok then state.errors = state.errors + 1 end
  -- A script balances its own retains; the harness does too, or the object it retained would leak.
  if ok and key == 'retain' and type(receiver) == 'userdata' then gx.Ref.release(receiver) end
end

for _, name in ipairs(classes) do
  local class = registry[name]
  if skipped[name .. ':*'] then
    state.skipped[#state.skipped + 1] = name .. ':* (' .. skipped[name .. ':*'] .. ')'
  else
    local live
    for _, maker in ipairs({'create', 'getInstance', 'new'}) do
      local f = rawget(class, maker)
      if not live and type(f) == 'function' and not skipped[name .. ':' .. maker] then
        local ok, object = pcall(f, class)
        if ok and type(object) == 'userdata' then live = object end
      end
    end
    for _, key in ipairs(sortedKeys(class)) do
      local f = rawget(class, key)
      if type(f) == 'function' and not key:find('^[_.]') then
        if skipped[name .. ':' .. key] then
          state.skipped[#state.skipped + 1] = name .. ':' .. key .. ' (' .. skipped[name .. ':' .. key] .. ')'
        else
          state.entries = state.entries + 1
          for _, receiver in ipairs({false, 7, 'x', {}, anyNode, anyValue}) do call(f, receiver, 1, key) end
          call(f, nil, 1)
          for argc = 0, 4 do call(f, class, argc) end
          if live then
            for argc = 0, 4 do call(f, live, argc, key) call(f, live, argc, key) end
          end
        end
      end
    end
  end
end
hostile = state
)lua";

void callEveryEntry()
{
    test::LuaEngineScene scene;
    scene.start();
    scene.run(kCaller);
    const int classes = std::stoi(scene.outcome("return hostile.classes"));
    const int entries = std::stoi(scene.outcome("return hostile.entries"));
    const int calls = std::stoi(scene.outcome("return hostile.calls"));
    const std::string skipped = scene.outcome("return table.concat(hostile.skipped, '\\n')");
    std::printf("hostile caller: %d classes, %d entries, %d calls, %s errors; skipped:\n%s\n", classes, entries, calls,
                scene.outcome("return hostile.errors").c_str(), skipped.c_str());
    // The registered classes are all there: a caller that found none would pass without calling anything.
    EXPECT_GT(classes, 350);
    EXPECT_GT(entries, 4000);
    EXPECT_GT(calls, 10 * entries);
    // The client goes on: scripts still run and draw.
    EXPECT_EQ(scene.outcome("local n = gx.Node:create() n:setPosition(1, 2) return n:getPositionY()"), "2");
    scene.m_director->setDirtyDraw();
    scene.m_director->drawScene();
    scene.run("hostile = nil collectgarbage()");
    scene.finish();
}

// The calls change engine-wide settings on purpose (file suffixes, registries, the audio engine): they run in a
// program of their own, so tests after this one in the same process start from an untouched engine. A crash, a
// sanitizer report or a leak in the child fails the test.
TEST(HostileCaller, EveryEntryTakesBadReceiversAndArgumentsWithoutCrashing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            callEveryEntry();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gx
