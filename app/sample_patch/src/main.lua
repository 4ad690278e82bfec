-- The sample game as patch 1 changes it: the same scene, and the image the patch brings.
print("sample game: started (patched)")

local scene = require("game").start()

local badge = gx.Director:getInstance():getTextureCache():addImage("res/badge.png")
samplePatchImageLoaded = badge ~= nil
if badge then
    -- The patch's image as a sprite that grows and spins in the middle of the scene.
    local size = gx.Director:getInstance():getWinSize()
    local sprite = gx.Sprite:createWithTexture(badge)
    sprite:setPosition(size.width / 2, size.height / 2)
    scene:addChild(sprite)
    local grow = gx.Sequence:new()
    grow:init({gx.ScaleTo:create(1, 4), gx.ScaleTo:create(1, 2)})
    sprite:runAction(gx.RepeatForever:create(grow))
    sprite:runAction(gx.RepeatForever:create(gx.RotateBy:create(3, 360)))
end
print("sample game: patch image " .. (samplePatchImageLoaded and "loaded" or "missing"))

sampleGameStarted = true
