-- The sample game: a title scene (player name, sound switch, news, LOGIN, then a list of levels), the play scene a
-- level fades into (a HUD with PAUSE and SHOP, the level's progress, an armature, two skeletons) and the shop (BUY
-- and BACK, which returns to the title). Everything is made through the bound modules; assets come from res/
-- (made by tools/make_sample_assets.py).
local assets = require("assets")
local creatures = require("creatures")
local hud = require("hud")
local online = require("online")
local sound = require("sound")

local game = {}

-- Script handler types of the event listeners.
local kKeyPressed = 38
local kKeyReleased = 39
-- EventKeyboard key codes.
local kKeyLeft = 26
local kKeyRight = 27

-- The band at the top holds the text drawn from a system font (its pixels change with the font package): the
-- headings, the news, the rich-text line, the edit box and the shop's answers.
game.kTextBand = 48

-- What the player has: a name from the edit box, and the coins the shop credits.
local player = {name = "", coins = 0}

local function sequence(actions)
    return gx.Sequence:create(actions)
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

local function winSize()
    return gx.Director:getInstance():getWinSize()
end

-- A line of system-font text in the band at the top; row 1 is the upper line, 2 the lower one.
local function bandText(scene, text, size, row)
    local label = assets.trueTypeLabel(text, size)
    if label then
        local s = winSize()
        label:setPosition(s.width / 2, s.height - (row == 1 and 14 or 36))
        label:setTextColor({r = 255, g = 255, b = 255, a = 255})
        scene:addChild(label, 10)
    end
    return label
end

-- A scene over a colour, with its heading in the band.
local function newScene(colour, heading)
    local size = winSize()
    local scene = gx.Scene:create()
    add(scene, gx.LayerColor:create(colour, size.width, size.height), -10)
    bandText(scene, heading, 16, 1)
    return scene, size
end

-- Answers (login, purchase) may come after the player left a scene, whose labels are gone then: the function
-- returned tells whether the scene is still on screen.
local function onScreen(scene)
    local shown = true
    scene:registerScriptHandler(function(event)
        if event == "enter" or event == "exit" then
            shown = event == "enter"
        end
    end)
    return function()
        return shown
    end
end

-- A menu of bitmap-font items, each with its own tap handler: {{"TEXT", handler, x, y}, …} around (x, y).
local function menu(scene, items, x, y)
    return assets.try("menu", function()
        local menuItems = {}
        for _, entry in ipairs(items) do
            local label = assets.bitmapLabel(entry[1]) or assets.trueTypeLabel(entry[1], 16)
            if label then
                local item = gx.MenuItemLabel:create(label)
                if entry[2] then
                    item:registerScriptTapHandler(function()
                        sound.tap()
                        entry[2]()
                    end)
                else
                    item:setEnabled(false)
                end
                item:setPosition(entry[3] or 0, entry[4] or 0)
                menuItems[#menuItems + 1] = item
            end
        end
        local m = gx.Menu:create((table.unpack or unpack)(menuItems))
        m:setPosition(x, y)
        scene:addChild(m, 5)
        return m
    end)
end

-- Pauses or resumes a node and everything under it (actions, scheduled updates, animations).
local function setPausedTree(node, paused)
    if paused then
        node:pause()
    else
        node:resume()
    end
    for _, child in ipairs(node:getChildren()) do
        setPausedTree(child, paused)
    end
end

local function changeScene(scene, fade)
    local director = gx.Director:getInstance()
    local next = scene
    if fade then
        next = assets.try("fade transition", function()
            return gx.TransitionFade:create(fade, scene, {r = 255, g = 255, b = 255})
        end) or scene
    end
    director:replaceScene(next)
end

-- ---- The play scene

function game.playScene(options)
    local director = gx.Director:getInstance()
    local size = winSize()
    local scene = gx.Scene:create()
    -- Everything that moves lives in the world, which the pause button stops.
    local world = add(scene, gx.Node:create())
    add(world, gx.LayerColor:create({r = 110, g = 170, b = 235, a = 255}, size.width, size.height), -10)
    bandText(scene, "gx sample: play", 16, 1)
    local name = player.name ~= "" and player.name or "guest"
    local rich = add(scene, hud.richLine({{"Player ", {r = 255, g = 255, b = 255}},
                                          {name, {r = 255, g = 230, b = 90}},
                                          {"  coins " .. player.coins, {r = 160, g = 255, b = 170}}}, 12), 10)
    if rich then
        rich:setPosition(size.width / 2, size.height - 36)
    end

    -- The ground: a small tile map along the bottom, stretched to the width.
    local map = add(world, assets.tileMap(), -5)
    if map then
        local mapSize = map:getContentSize()
        if mapSize.width > 0 then
            map:setScale(size.width / mapSize.width)
        end
    end

    local sheet = add(world, assets.sheetLayer())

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

    -- Coins in a row: the scheduled update slides them, and each that comes round again rings; gems spin and pulse.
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
            gem:setPosition(size.width * (0.25 + 0.5 * (i - 1)), size.height * 0.72)
            gem:runAction(forever(gx.RotateBy:create(2, 180)))
            gem:runAction(forever(sequence({gx.FadeTo:create(0.5, 90), gx.FadeTo:create(0.5, 255)})))
        end
    end

    -- The ship bobs up and down on an eased move; a key moves it sideways; sparks trail behind it.
    local ship = add(sheet, assets.sprite("ship.png"), 5)
    local sparks = add(world, assets.particles(), -1)
    if ship then
        ship:setPosition(size.width * 0.3, size.height * 0.45)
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

    -- The figures: the robot armature waves; two flyers, one from each skeleton form, flap and glide.
    local robot = add(world, creatures.robot(), 4)
    if robot then
        robot:setPosition(size.width * 0.82, size.height * 0.4)
    end
    for i, file in ipairs({creatures.kFlyerJson, creatures.kFlyerBinary}) do
        local flyer = add(world, creatures.flyer(file), 4)
        if flyer then
            flyer:setPosition(size.width * (0.42 + 0.18 * (i - 1)), size.height * (0.58 - 0.06 * (i - 1)))
        end
    end

    -- The score, in the bitmap font, counts the frames played.
    local score = add(world, assets.bitmapLabel("SCORE 0"), 10)
    if score then
        score:setAnchorPoint({x = 0, y = 1})
        score:setPosition(8, size.height - game.kTextBand - 30)
    end

    if options and options.badge then
        local badge = add(world, gx.Sprite:createWithTexture(options.badge), 6)
        if badge then
            badge:setPosition(size.width - 40, size.height - game.kTextBand - 60)
            badge:setScale(2)
            badge:runAction(forever(gx.RotateBy:create(3, 360)))
        end
    end

    -- The HUD: the level's progress, PAUSE (which stops the world and the sound) and SHOP.
    local progress = hud.progressBar()
    if progress then
        add(scene, progress.node, 20):setPosition(size.width / 2, size.height - game.kTextBand - 12)
    end
    local pausedLayer = nil
    local function resume()
        if pausedLayer then
            pausedLayer:removeFromParent()
            pausedLayer = nil
            setPausedTree(world, false)
            sound.resume()
            assets.log("resumed")
        end
    end
    local pauseButton = add(scene, hud.button("PAUSE", function()
        if pausedLayer then
            return
        end
        setPausedTree(world, true)
        sound.pause()
        assets.log("paused")
        pausedLayer = add(scene, gx.LayerColor:create({r = 0, g = 0, b = 30, a = 150}, size.width, size.height), 30)
        menu(pausedLayer, {{"RESUME", resume}}, size.width / 2, size.height / 2)
    end), 20)
    if pauseButton then
        pauseButton:setPosition(size.width * 0.9, size.height * 0.8)
    end
    local shopButton = add(scene, hud.button("SHOP", function()
        if not pausedLayer then
            changeScene(game.shopScene(options))
        end
    end), 20)
    if shopButton then
        shopButton:setPosition(size.width * 0.1, size.height * 0.8)
    end

    local frames = 0
    local kLevelFrames = 600
    world:scheduleUpdateWithPriorityLua(function(dt)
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
                sound.coin()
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
        if progress then
            progress.bar:setPercent(math.min(100, frames * 100 / kLevelFrames))
        end
    end, 0)
    sound.startMusic()
    return scene
end

-- ---- The shop

function game.shopScene(options)
    local scene, size = newScene({r = 60, g = 30, b = 70, a = 255}, "gx sample: shop")
    local answer = bandText(scene, online.signedIn and "signed in" or "playing as a guest", 11, 2)
    sound.stopMusic()

    local title = add(scene, assets.bitmapLabel("SHOP"), 2)
    if title then
        title:setPosition(size.width / 2, size.height * 0.75)
        title:setScale(2)
    end
    local gem = add(scene, assets.sprite("gem.png"), 2)
    if gem then
        gem:setPosition(size.width / 2 - 70, size.height * 0.55)
        gem:runAction(forever(gx.RotateBy:create(2, 180)))
    end
    local coins = add(scene, assets.bitmapLabel("COINS " .. player.coins), 2)
    if coins then
        coins:setPosition(size.width / 2, size.height * 0.2)
    end

    local shown = onScreen(scene)
    local buying = false
    local function buy()
        if buying then
            return
        end
        buying = true
        online.buy(scene, "gem.pack", function(ok, message)
            buying = false
            if ok then
                player.coins = player.coins + 100
                sound.coin()
            end
            if not shown() then
                return
            end
            if ok and coins then
                coins:setString("COINS " .. player.coins)
            end
            if answer then
                answer:setString(ok and "bought: 100 coins" or tostring(message))
            end
        end)
    end
    local leaving = false
    local function back()
        if not leaving then
            leaving = true
            assets.log("back to the title")
            changeScene(game.titleScene(options))
        end
    end
    menu(scene, {{"BUY GEMS", buy, 0, 0}, {"BACK", back, 0, -size.height * 0.2}}, size.width / 2, size.height * 0.55)
    return scene
end

-- ---- The title scene

function game.titleScene(options)
    local scene, size = newScene({r = 24, g = 28, b = 64, a = 255}, "gx sample")
    -- The lower band line: the news, then what the login answered.
    local status = {news = "...", login = online.loginMessage}
    local statusLabel = bandText(scene, "news: ...", 11, 2)
    local shown = onScreen(scene)
    local function showStatus()
        if statusLabel and shown() then
            statusLabel:setString("news: " .. status.news .. (status.login and ("  |  " .. status.login) or ""))
        end
    end
    online.news(function(text)
        status.news = text
        showStatus()
    end)
    showStatus()

    -- The band's controls: the sound switch on the left, the player's name on the right.
    local soundBox = add(scene, hud.soundBox(), 10)
    if soundBox then
        soundBox:setPosition(size.width * 0.06, size.height - 16)
    end
    local nameBox = add(scene, hud.nameBox("your name", function(text)
        player.name = text
        assets.log("player name " .. text)
    end), 10)
    if nameBox then
        nameBox:setPosition(size.width * 0.85, size.height - 16)
        if player.name ~= "" then
            nameBox:setText(player.name)
        end
    end

    local title = add(scene, assets.bitmapLabel("SKY HOP"), 2)
    if title then
        title:setPosition(size.width / 2, size.height * 0.76)
        title:setScale(2)
        title:runAction(forever(sequence({gx.FadeTo:create(0.8, 140), gx.FadeTo:create(0.8, 255)})))
    end

    local sheet = add(scene, assets.sheetLayer())
    local stars = {}
    for i = 1, 2 do
        local star = add(sheet, assets.sprite("star.png"))
        if star then
            star:setPosition(size.width * (0.2 + 0.6 * (i - 1)), size.height * 0.76)
            star:runAction(forever(gx.RotateBy:create(1.5, i == 1 and 360 or -360)))
            stars[#stars + 1] = star
        end
    end
    local ship = add(sheet, assets.sprite("ship.png"))
    if ship then
        ship:setPosition(40, size.height * 0.12)
        local across = gx.EaseInOut:create(gx.MoveBy:create(1.2, {x = size.width - 80, y = 0}), 2)
        local back = gx.EaseInOut:create(gx.MoveBy:create(1.2, {x = 80 - size.width, y = 0}), 2)
        ship:runAction(forever(sequence({across, back})))
    end
    -- The banner comes from a studio scene file, moved by its own timeline.
    local banner = add(scene, creatures.banner(), 3)
    if banner then
        banner:setPosition(size.width / 2, size.height * 0.64)
    end

    -- A level fades into the play scene.
    local leaving = false
    local function play(level)
        if leaving then
            return
        end
        leaving = true
        assets.log("LEVEL " .. level .. " touched")
        changeScene(game.playScene(options), 0.6)
    end
    local levels = nil
    local function showLevels()
        if levels then
            return
        end
        levels = add(scene, hud.list({"LEVEL 1", "LEVEL 2", "LEVEL 3"}, play), 6)
        if levels then
            levels:setPosition(size.width / 2, size.height * 0.4)
        end
    end

    -- LOGIN starts signing the player in (or finds the account offline) and shows the levels.
    local titleMenu = nil
    local asked = false
    local function login()
        if asked then
            return
        end
        asked = true
        assets.log("LOGIN touched")
        -- The levels show at once: a login that takes its time (or never answers) does not hold the player.
        if titleMenu then
            titleMenu:setVisible(false)
            titleMenu:setEnabled(false)
        end
        showLevels()
        online.login(scene, function(_, message)
            status.login = message
            showStatus()
        end)
    end
    -- A player who has tried to sign in (online or not) goes straight to the levels.
    if online.loginTried then
        showLevels()
    else
        titleMenu = menu(scene, {{"LOGIN", login, 0, 14}, {"QUIT", nil, 0, -14}}, size.width / 2, size.height * 0.45)
    end

    -- Stars drift up and down every frame around their place.
    local elapsed = 0
    scene:scheduleUpdateWithPriorityLua(function(dt)
        elapsed = elapsed + dt
        for i, star in ipairs(stars) do
            local x = star:getPositionX()
            star:setPosition(x, size.height * 0.76 + 10 * math.sin(elapsed * 3 + i))
        end
    end, 0)
    sound.startMusic()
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
