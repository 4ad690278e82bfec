-- The animated figures: a robot armature (studio skeletal animation, res/robot.json over the sprite sheet), two
-- flyers of the sinew skeleton (res/flyer.json and its binary form res/flyer.skel) flapping, then gliding with a mix
-- between the two, and the studio banner (res/banner.gsb) with its timeline. Their events reach the game here.
local assets = require("assets")

local creatures = {}

creatures.kRobot = "res/robot.json"
creatures.kFlyerJson = "res/flyer.json"
creatures.kFlyerBinary = "res/flyer.skel"
creatures.kFlyerAtlas = "res/flyer.atlas"
creatures.kBanner = "res/banner.gsb"

local kUserEvent = 5 -- sinew event handler type for the skeleton's own events
local heard = {}

-- Each kind of event is logged the first time it is heard.
local function heardOnce(what)
    if not heard[what] then
        heard[what] = true
        assets.log(what)
    end
end

local robotLoaded = false

function creatures.robot(onEvent)
    return assets.try("armature " .. creatures.kRobot, function()
        if not robotLoaded then
            assets.sprite("ship.png") -- the sheet's frames, which the armature's skins use
            gxs.ArmatureDataManager:getInstance():addArmatureFileInfo(creatures.kRobot)
            robotLoaded = true
        end
        local robot = gxs.Armature:create("robot")
        if not robot then
            return nil
        end
        local animation = robot:getAnimation()
        animation:setFrameEventCallFunc(function(_, eventName)
            heardOnce("armature event " .. eventName)
            if onEvent then
                onEvent(eventName)
            end
        end)
        animation:play("wave")
        return robot
    end)
end

-- A flyer from the skeleton file (JSON or binary, by its name): it flaps, then glides, cross-faded.
function creatures.flyer(file, onEvent)
    return assets.try("skeleton " .. file, function()
        local flyer = sn.SkeletonAnimation:create(file, creatures.kFlyerAtlas, 1)
        -- A file or atlas that cannot be read still makes a node, without a skeleton.
        if not flyer or not flyer:findAnimation("flap") then
            error("the skeleton did not load")
        end
        flyer:setMix("flap", "glide", 0.3)
        flyer:setMix("glide", "flap", 0.3)
        flyer:registerSinewEventHandler(function(event)
            local name = event.eventData and event.eventData.name or "?"
            heardOnce("skeleton event " .. tostring(name))
            if onEvent then
                onEvent(name)
            end
        end, kUserEvent)
        flyer:setAnimation(0, "flap", false)
        flyer:addAnimation(0, "flap", false)
        flyer:addAnimation(0, "glide", true)
        return flyer
    end)
end

-- The studio banner with its timeline playing in a loop.
function creatures.banner()
    return assets.try("studio scene " .. creatures.kBanner, function()
        assets.sprite("gem.png") -- the sheet's frames, which the scene's sprites name
        local node = gx.StudioLoader:createNode(creatures.kBanner)
        local timeline = gx.StudioLoader:createTimeline(creatures.kBanner)
        if not node or not timeline then
            return nil
        end
        node:runAction(timeline)
        timeline:gotoFrameAndPlay(0, true)
        return node
    end)
end

return creatures
