-- The sample game's scene: a few nodes moved by actions and by a scheduled update, built through the gx module.
local game = {}

function game.start()
    local director = gx.Director:getInstance()
    local size = director:getWinSize()
    local scene = gx.Scene:create()

    -- A title drawn from a system font (fontconfig finds the one the setup installs).
    local title = gx.Label:createWithSystemFont("gx sample", "DejaVu Sans", 24)
    if title then
        title:setPosition(size.width / 2, size.height - 30)
        title:setTextColor({r = 255, g = 220, b = 120, a = 255})
        scene:addChild(title)
        local pulse = gx.Sequence:new()
        pulse:init({gx.FadeTo:create(1, 120), gx.FadeTo:create(1, 255)})
        title:runAction(gx.RepeatForever:create(pulse))
    end

    local orbit = gx.Node:create()
    orbit:setPosition(size.width / 2, size.height / 2)
    scene:addChild(orbit)
    orbit:runAction(gx.RepeatForever:create(gx.RotateBy:create(2, 360)))

    local walker = gx.Node:create()
    walker:setPosition(40, 40)
    scene:addChild(walker)
    local there = gx.MoveBy:create(1, {x = size.width - 80, y = 0})
    local back = gx.MoveBy:create(1, {x = 80 - size.width, y = 0})
    local trip = gx.Sequence:new()
    trip:init({there, back})
    walker:runAction(gx.RepeatForever:create(trip))

    local drifter = gx.Node:create()
    scene:addChild(drifter)
    local elapsed = 0
    drifter:scheduleUpdateWithPriorityLua(function(dt)
        elapsed = elapsed + dt
        drifter:setPosition(size.width / 2 + 100 * math.cos(elapsed), size.height / 2 + 100 * math.sin(elapsed))
    end, 0)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    return scene
end

return game
