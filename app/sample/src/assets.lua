-- The sample's assets as the game reaches them through the gx module. Every maker logs and answers nil when its
-- file or its class is missing, so the game goes on without it.
local assets = {}

assets.kSheet = "res/sheet.plist"
assets.kSheetImage = "res/sheet.png"
assets.kBitmapFont = "res/pixel.fnt"
assets.kTileMap = "res/level.tmx"
assets.kParticles = "res/sparks.plist"
-- The TrueType font comes with the system (Debian's fonts-dejavu-core, which tools/setup.sh installs).
assets.kTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local reported = {}

-- The game's log lines go to the standard error stream (the engine silences print).
function assets.log(text)
    io.stderr:write("sample game: " .. text .. "\n")
end

-- One line per missing asset or class, however often it is asked for.
function assets.missing(what, why)
    if not reported[what] then
        reported[what] = true
        assets.log("no " .. what .. " (" .. tostring(why) .. "); going on without it")
    end
end

-- Runs maker, answering its result, or nil after logging what failed.
function assets.try(what, maker)
    local ok, result = pcall(maker)
    if not ok then
        assets.missing(what, result)
        return nil
    end
    if result == nil then
        assets.missing(what, "nothing was made")
    end
    return result
end

local sheetLoaded = false
local sheetFrames = nil

-- Rects of the sheet's frames read from its property list, for when the frame cache cannot be reached.
local function framesFromPlist()
    if sheetFrames then
        return sheetFrames
    end
    sheetFrames = {}
    local plist = gx.FileUtils:getInstance():getValueMapFromFile(assets.kSheet)
    for name, frame in pairs(plist and plist.frames or {}) do
        local x, y, w, h = string.match(frame.frame or "", "{{(%-?%d+),(%-?%d+)},{(%d+),(%d+)}}")
        if x then
            sheetFrames[name] = {x = tonumber(x), y = tonumber(y), width = tonumber(w), height = tonumber(h)}
        end
    end
    return sheetFrames
end

-- A sprite of one frame of the sprite sheet: through the frame cache, or cut from the sheet's image.
function assets.sprite(frameName)
    return assets.try("sprite frame " .. frameName, function()
        if gx.SpriteFrameCache then
            local cache = gx.SpriteFrameCache:getInstance()
            if not sheetLoaded then
                cache:addSpriteFrames(assets.kSheet)
                sheetLoaded = true
            end
            return gx.Sprite:createWithSpriteFrameName(frameName)
        end
        assets.missing("sprite frame cache", "gx.SpriteFrameCache is not bound; frames are cut from the sheet")
        local rect = framesFromPlist()[frameName]
        local texture = gx.Director:getInstance():getTextureCache():addImage(assets.kSheetImage)
        if not rect or not texture then
            return nil
        end
        return gx.Sprite:createWithTexture(texture, rect)
    end)
end

-- Sprites of the same sheet drawn together: a batch node when it can be made, else a plain node.
function assets.sheetLayer()
    local batch = nil
    if gx.SpriteBatchNode then
        batch = assets.try("sprite batch node", function()
            return gx.SpriteBatchNode:create(assets.kSheetImage)
        end)
    end
    return batch or gx.Node:create()
end

function assets.bitmapLabel(text)
    return assets.try("bitmap font " .. assets.kBitmapFont, function()
        return gx.Label:createWithBMFont(assets.kBitmapFont, text)
    end)
end

function assets.trueTypeLabel(text, size)
    return assets.try("TrueType font " .. assets.kTrueTypeFont, function()
        if not gx.FileUtils:getInstance():isFileExist(assets.kTrueTypeFont) then
            return nil
        end
        local label = gx.Label:create()
        if not label:setTTFConfig({fontFilePath = assets.kTrueTypeFont, fontSize = size}) then
            return nil
        end
        label:setString(text)
        return label
    end)
end

function assets.particles()
    return assets.try("particle system " .. assets.kParticles, function()
        return gx.ParticleSystemQuad:create(assets.kParticles)
    end)
end

function assets.tileMap()
    return assets.try("tile map " .. assets.kTileMap, function()
        if not gx.TMXTiledMap then
            error("gx.TMXTiledMap is not bound")
        end
        return gx.TMXTiledMap:create(assets.kTileMap)
    end)
end

return assets
