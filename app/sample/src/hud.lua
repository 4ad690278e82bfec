-- The game's widgets (gxui): buttons with bitmap-font captions, the level list, the loading bar, the rich-text
-- line, the player-name edit box and the sound check box. Each maker logs and answers nil when it cannot be made.
local assets = require("assets")
local sound = require("sound")

local hud = {}

local kLocal = 0 -- images from files
local kVertical = 1 -- list direction

hud.kButton = "res/ui_button.png"
hud.kButtonDown = "res/ui_button_down.png"

-- A button of the button images with a bitmap-font caption; onTap(button) after the tap's effect.
function hud.button(caption, onTap)
    return assets.try("button " .. caption, function()
        local button = gxui.Button:create(hud.kButton, hud.kButtonDown, "", kLocal)
        button:setScale9Enabled(true)
        local label = assets.bitmapLabel(caption)
        local width = 64
        if label then
            width = math.max(width, label:getContentSize().width + 12)
        end
        button:setContentSize({width = width, height = 24})
        if label then
            label:setPosition(width / 2, 12)
            button:addChild(label)
        end
        button:addClickEventListener(function(sender)
            sound.tap()
            onTap(sender)
        end)
        return button
    end)
end

-- A vertical list of buttons, one per caption; onPick(index) when one is tapped.
function hud.list(captions, onPick)
    return assets.try("list view", function()
        local list = gxui.ListView:create()
        list:setDirection(kVertical)
        list:setItemsMargin(6)
        list:setBackGroundColorType(1)
        list:setBackGroundColor({r = 40, g = 46, b = 96})
        list:setBackGroundColorOpacity(200)
        list:setAnchorPoint({x = 0.5, y = 0.5})
        local height = 0
        for i, caption in ipairs(captions) do
            local item = hud.button(caption, function()
                onPick(i)
            end)
            if item then
                item:setContentSize({width = 120, height = 24})
                list:pushBackCustomItem(item)
                height = height + 24 + (i > 1 and 6 or 0)
            end
        end
        list:setContentSize({width = 120, height = height})
        return list
    end)
end

-- The level's progress: {node = the back image, bar = the loading bar on it}.
function hud.progressBar()
    return assets.try("loading bar", function()
        local back = gx.Sprite:create("res/ui_bar_back.png")
        local bar = gxui.LoadingBar:create("res/ui_bar.png", 0)
        local size = back:getContentSize()
        bar:setPosition(size.width / 2, size.height / 2)
        bar:setScaleY(0.67)
        back:addChild(bar)
        return {node = back, bar = bar}
    end)
end

-- A line of rich text: runs of {text, colour} in the TrueType font.
function hud.richLine(runs, size)
    return assets.try("rich text", function()
        local rich = gxui.RichText:create()
        for i, run in ipairs(runs) do
            local c = run[2]
            rich:pushBackElement(gxui.RichElementText:create(i, {r = c.r, g = c.g, b = c.b, a = 255}, 255, run[1],
                                                             assets.kTrueTypeFont, size))
        end
        rich:ignoreContentAdaptWithSize(true)
        rich:formatText()
        return rich
    end)
end

-- The player-name box: the platform's text entry opens on a tap; onName(text) when the player presses return.
function hud.nameBox(placeHolder, onName)
    return assets.try("edit box", function()
        local box = gxui.EditBox:create({width = 110, height = 20}, "res/ui_field.png", kLocal)
        box:setPlaceHolder(placeHolder)
        box:setFontColor({r = 20, g = 20, b = 60, a = 255})
        box:setPlaceholderFontColor({r = 120, g = 120, b = 140, a = 255})
        box:setFontSize(12)
        box:setPlaceholderFontSize(12)
        box:setMaxLength(12)
        box:setInputMode(6) -- one line: return ends the entry
        box:registerScriptEditBoxHandler(function(event, sender)
            if event == "return" then
                onName(sender:getText())
            end
        end)
        return box
    end)
end

-- The sound check box, selected while sound is on.
function hud.soundBox()
    return assets.try("check box", function()
        local box = gxui.CheckBox:create("res/ui_box.png", "res/ui_tick.png", kLocal)
        box:setSelected(sound.isEnabled())
        box:addEventListener(function(_, eventType)
            sound.setEnabled(eventType == 0)
            assets.log("sound " .. (eventType == 0 and "on" or "off"))
        end)
        return box
    end)
end

return hud
