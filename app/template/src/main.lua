-- A first gx game: a square that spins, a label, and a touch that moves the square and turns it green.
-- `require 'main'` runs this file; `require 'name'` finds src/name.lua, and files are looked up from the game folder.

-- Script errors reach this function with their message; without it they are logged as "Lua error: ...".
-- Level 2 starts the trace at the failing function, not at this handler.
function __G__TRACKBACK__(message)
    io.stderr:write("template: Lua error: " .. debug.traceback(tostring(message), 2) .. "\n")
end

-- The handler type of a touch that begins (EVENT_TOUCH_BEGAN in docs/lua/gx.md).
local kTouchBegan = 40

local director = gx.Director:getInstance()
local size = director:getVisibleSize()
local scene = gx.Scene:create()

-- A dark background filling the screen.
scene:addChild(gx.LayerColor:create({r = 20, g = 24, b = 48, a = 255}))

-- A sprite: without a file it is a white rectangle of the given size (gx.Sprite:create("res/hero.png") loads an
-- image from the game folder).
local square = gx.Sprite:create()
square:setTextureRect({x = 0, y = 0, width = 64, height = 64})
square:setPosition(size.width / 2, size.height / 2)
scene:addChild(square)

-- An action: a full turn every two seconds, forever.
square:runAction(gx.RepeatForever:create(gx.RotateBy:create(2, 360)))

-- A label in a TrueType font (from Debian's fonts-dejavu-core).
local label = gx.Label:createWithTTF("Hello, gx", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24)
if label then
    label:setPosition(size.width / 2, size.height - 30)
    scene:addChild(label)
end

-- A touch: the square goes where the finger lands and turns green.
local listener = gx.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch)
    square:setPosition(touch:getLocation())
    square:setColor({r = 0, g = 200, b = 0})
    return true
end, kTouchBegan)
scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
