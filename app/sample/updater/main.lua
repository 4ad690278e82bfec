-- The sample's updater: lets the content updater step until it is done, then the game starts over what it
-- installed. When the update service does not answer, the game starts from what is already installed.
require("report_errors")

local kComplete = 8
local kFailed = 9
-- The updater fails only after its own retries and its error event; its further tries get this many frames (half a
-- second) to get past the version query, else no service answers.
local kFramesAfterFailure = 30
-- States before the patch list is in hand, and the failed one.
local kWaitingStates = {[0] = true, [1] = true, [2] = true, [3] = true, [kFailed] = true}
-- A service that accepts and never answers must not hold the game: about 20 seconds at 60 frames a second.
local kFramesBeforeOffline = 1200

local updater = gx.AssetsManagerEx:getInstance()
if not updater then
    print("sample updater: no updater; nothing hands over")
    return
end

-- Event codes the updater sends when it enters its failed state: the version query or the patch's run failed.
local kFailureEvents = {[1] = true, [9] = true}

local director = gx.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = gx.Scene:create()
local watcher = gx.Node:create()
scene:addChild(watcher)

local frames, firstFailure, handedOver = 0, nil, false
-- The updater's events: each names what happened, with the file and message it concerns.
local listener = gx.EventListenerAssetsManagerEx:create(updater, function(event)
    local code = event:getEventCode()
    if kFailureEvents[code] then
        print("sample updater: event " .. code .. " " .. event:getAssetId() .. " " .. event:getMessage())
        firstFailure = firstFailure or frames
    end
end)
dispatcher:addEventListenerWithFixedPriority(listener, 1)

local function handOver()
    handedOver = true
    -- The game's scripts run in a fresh Lua state: nothing of this one may hear the updater any more.
    dispatcher:removeEventListener(listener)
end

watcher:scheduleUpdateWithPriorityLua(function()
    if handedOver then
        return
    end
    frames = frames + 1
    local state = updater:getState()
    if state == kComplete then
        -- The updater's own steps hand over once it is complete.
        handOver()
        return
    end
    if state == kFailed and not firstFailure then
        firstFailure = frames
    end
    local givenUp = firstFailure and kWaitingStates[state] and frames - firstFailure >= kFramesAfterFailure
    if givenUp or frames >= kFramesBeforeOffline then
        handOver()
        print("sample updater: the update service does not answer; starting from what is installed")
        updater:onLuaSuccess()
    end
end, 0)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end

print("sample updater: checking for patches")
updater:onLuaError()
