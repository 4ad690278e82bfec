-- The sample game: a title scene with a menu, and a play scene it fades into when PLAY is tapped. Everything is
-- made through the gx module; assets come from res/ (drawn by tools/make_sample_assets.py).
local assets = require("assets")

local game = {}

-- Script handler types of the event listeners.
local kKeyPressed = 38
local kKeyReleased = 39
-- EventKeyboard key codes.
local kKeyLeft = 26
local kKeyRight = 27

-- The band at the top holds the TrueType text (a system font: its pixels change with the font package).
game.kTextBand = 40

local function sequence(actions)
    local s = gx.Sequence:new()
    s:init(actions)
    return s
end

local function forever(action)
    return gx.RepeatForever:create(action)
end

local function add(parent, child, z)
    if child then
        parent:addChild(child, z or 0)
    end
    return child
end

-- A heading in the band at the top, from the TrueType font.
local function heading(scene, size, text)
    local label = assets.trueTypeLabel(text, 20)
    if label then
        label:setPosition(size.width / 2, size.height - game.kTextBand / 2)
        label:setTextColor({r = 255, g = 255, b = 255, a = 255})
        scene:addChild(label, 10)
    end
end

-- ---- The play scene

function game.playScene(options)
    local director = gx.Director:getInstance()
    local size = director:getWinSize()
    local scene = gx.Scene:create()
    add(scene, gx.LayerColor:create({r = 110, g = 170, b = 235, a = 255}, size.width, size.height), -10)
    heading(scene, size, "gx sample: play")

    -- The ground: a small tile map along the bottom, stretched to the width.
    local map = add(scene, assets.tileMap(), -5)
    if map then
        local mapSize = map:getContentSize()
        if mapSize.width > 0 then
            map:setScale(size.width / mapSize.width)
        end
    end

    local sheet = add(scene, assets.sheetLayer())

    -- Clouds drift left every frame and come back on the right.
    local clouds = {}
    for i = 1, 3 do
        local cloud = add(sheet, assets.sprite("cloud.png"))
        if cloud then
            cloud:setPosition(size.width * (i - 0.5) / 3, size.height * (0.55 + 0.1 * (i % 2)))
            cloud:setOpacity(200)
            clouds[#clouds + 1] = {node = cloud, speed = 20 + 10 * i}
        end
    end

    -- Coins in a row: the scheduled update slides them; gems spin and pulse.
    local coins = {}
    for i = 1, 6 do
        local coin = add(sheet, assets.sprite("coin.png"))
        if coin then
            coin:setPosition(size.width * i / 6, 130)
            coins[#coins + 1] = coin
        end
    end
    for i = 1, 2 do
        local gem = add(sheet, assets.sprite("gem.png"))
        if gem then
            gem:setPosition(size.width * (0.25 + 0.5 * (i - 1)), size.height * 0.78)
            gem:runAction(forever(gx.RotateBy:create(2, 180)))
            gem:runAction(forever(sequence({gx.FadeTo:create(0.5, 90), gx.FadeTo:create(0.5, 255)})))
        end
    end

    -- The ship bobs up and down on an eased move; a key moves it sideways; sparks trail behind it.
    local ship = add(sheet, assets.sprite("ship.png"), 5)
    local sparks = add(scene, assets.particles(), -1)
    if ship then
        ship:setPosition(size.width * 0.3, size.height * 0.5)
        local up = gx.EaseSineInOut:create(gx.MoveBy:create(0.75, {x = 0, y = 24}))
        local down = gx.EaseSineInOut:create(gx.MoveBy:create(0.75, {x = 0, y = -24}))
        ship:runAction(forever(sequence({up, down})))

        local keys = gx.EventListenerKeyboard:create()
        keys:registerScriptHandler(function(code)
            local step = (code == kKeyRight and 60) or (code == kKeyLeft and -60) or 0
            if step ~= 0 then
                ship:runAction(gx.EaseBackOut:create(gx.MoveBy:create(0.5, {x = step, y = 0})))
            end
        end, kKeyPressed)
        keys:registerScriptHandler(function() end, kKeyReleased)
        director:getEventDispatcher():addEventListenerWithSceneGraphPriority(keys, ship)
    end

    -- The score, in the bitmap font, counts the frames played.
    local score = add(scene, assets.bitmapLabel("SCORE 0"), 10)
    if score then
        score:setAnchorPoint({x = 0, y = 1})
        score:setPosition(8, size.height - game.kTextBand - 4)
    end

    if options and options.badge then
        local badge = add(scene, gx.Sprite:createWithTexture(options.badge), 6)
        if badge then
            badge:setPosition(size.width - 40, size.height - game.kTextBand - 30)
            badge:setScale(2)
            badge:runAction(forever(gx.RotateBy:create(3, 360)))
        end
    end

    local frames = 0
    scene:scheduleUpdateWithPriorityLua(function(dt)
        frames = frames + 1
        for _, cloud in ipairs(clouds) do
            local x, y = cloud.node:getPosition()
            x = x - cloud.speed * dt
            if x < -40 then
                x = size.width + 40
            end
            cloud.node:setPosition(x, y)
        end
        for _, coin in ipairs(coins) do
            local x, y = coin:getPosition()
            x = x - 60 * dt
            if x < -12 then
                x = x + size.width + 24
            end
            coin:setPosition(x, y)
        end
        if ship and sparks then
            local x, y = ship:getPosition()
            sparks:setPosition(x, y - 16)
        end
        if score and frames % 10 == 0 then
            score:setString("SCORE " .. frames)
        end
    end, 0)
    return scene
end

-- ---- The title scene

function game.titleScene(options)
    local director = gx.Director:getInstance()
    local size = director:getWinSize()
    local scene = gx.Scene:create()
    add(scene, gx.LayerColor:create({r = 24, g = 28, b = 64, a = 255}, size.width, size.height), -10)
    heading(scene, size, "gx sample")

    local title = add(scene, assets.bitmapLabel("SKY HOP"), 2)
    if title then
        title:setPosition(size.width / 2, size.height * 0.72)
        title:setScale(2)
        title:runAction(forever(sequence({gx.FadeTo:create(0.8, 140), gx.FadeTo:create(0.8, 255)})))
    end

    local sheet = add(scene, assets.sheetLayer())
    local stars = {}
    for i = 1, 2 do
        local star = add(sheet, assets.sprite("star.png"))
        if star then
            star:setPosition(size.width * (0.2 + 0.6 * (i - 1)), size.height * 0.72)
            star:runAction(forever(gx.RotateBy:create(1.5, i == 1 and 360 or -360)))
            stars[#stars + 1] = star
        end
    end
    local ship = add(sheet, assets.sprite("ship.png"))
    if ship then
        ship:setPosition(40, size.height * 0.25)
        local across = gx.EaseInOut:create(gx.MoveBy:create(1.2, {x = size.width - 80, y = 0}), 2)
        local back = gx.EaseInOut:create(gx.MoveBy:create(1.2, {x = 80 - size.width, y = 0}), 2)
        ship:runAction(forever(sequence({across, back})))
    end

    -- The menu: tapping PLAY fades into the play scene; QUIT is shown disabled.
    local leaving = false
    local function play()
        if leaving then
            return
        end
        leaving = true
        assets.log("PLAY touched")
        local nextScene = game.playScene(options)
        local fade = assets.try("fade transition", function()
            return gx.TransitionFade:create(0.6, nextScene, {r = 255, g = 255, b = 255})
        end)
        director:replaceScene(fade or nextScene)
    end
    -- Without the bitmap font the items show the TrueType one, so PLAY can still be tapped.
    local function itemLabel(text)
        return assets.bitmapLabel(text) or assets.trueTypeLabel(text, 16)
    end
    local playLabel = itemLabel("PLAY")
    local quitLabel = itemLabel("QUIT")
    assets.try("menu", function()
        if not playLabel or not quitLabel then
            return nil
        end
        local playItem = gx.MenuItemLabel:create(playLabel)
        playItem:registerScriptTapHandler(play)
        local quitItem = gx.MenuItemLabel:create(quitLabel)
        quitItem:setEnabled(false)
        local menu = gx.Menu:create(playItem, quitItem)
        menu:alignItemsVerticallyWithPadding(12)
        menu:setPosition(size.width / 2, size.height * 0.45)
        scene:addChild(menu, 3)
        return menu
    end)

    -- Stars drift up and down every frame around their place.
    local elapsed = 0
    scene:scheduleUpdateWithPriorityLua(function(dt)
        elapsed = elapsed + dt
        for i, star in ipairs(stars) do
            local x = star:getPositionX()
            star:setPosition(x, size.height * 0.72 + 10 * math.sin(elapsed * 3 + i))
        end
    end, 0)

    return scene
end

-- The game is laid out for a screen 320 points high; the width follows the screen's shape.
game.kDesignHeight = 320
local kFixedHeight = 3

-- Starts the game on its title scene. options.badge: a texture the play scene shows (the patch brings one).
function game.start(options)
    local director = gx.Director:getInstance()
    local view = director:getOpenGLView()
    if view then
        local frame = view:getFrameSize()
        view:setDesignResolutionSize(frame.width * game.kDesignHeight / frame.height, game.kDesignHeight, kFixedHeight)
    end
    local scene = game.titleScene(options)
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    return scene
end

return game
