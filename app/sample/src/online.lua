-- The game's online parts: the news text the patch server serves beside the patches (fetched once through
-- XMLHttpRequest), and the publisher's account (login and the shop) through src/account.lua when the game has it.
-- Without it, or without a server, both answer as offline and the game goes on.
local assets = require("assets")
local report = require("report")

local online = {}

online.kOffline = "offline"
-- A request that does not answer within this many seconds counts as offline.
local kNewsTimeout = 3

local news = nil
local newsWaiters = {}
local newsAsked = false

-- The news address: beside the version query's ("…/version" becomes "…/news.txt"). The client's setting wins over
-- the one the installed version file names; neither (the bundled game alone) means offline.
local function newsUrl()
    local url = os.getenv("GX_VERSION_URL")
    if not url or url == "" then
        local version = gx.FileUtils:getInstance():getValueMapFromFile("res/version.plist")
        url = version and version.versionUrl
    end
    if type(url) ~= "string" or not url:match("^https?://") or not url:match("/version$") then
        return nil
    end
    return (url:gsub("/version$", "/news.txt"))
end

local function settle(text, fetched)
    news = text
    report.setNews(fetched and "fetched" or online.kOffline)
    for _, waiter in ipairs(newsWaiters) do
        waiter(news)
    end
    newsWaiters = {}
end

-- Calls done(text) with the news, once it is in ("offline" when it cannot be had); at once when known.
function online.news(done)
    if news then
        done(news)
        return
    end
    newsWaiters[#newsWaiters + 1] = done
    if newsAsked then
        return
    end
    newsAsked = true
    local url = newsUrl()
    if not url or not gx.XMLHttpRequest then
        settle(online.kOffline, false)
        return
    end
    local request = gx.XMLHttpRequest:new()
    request.timeout = kNewsTimeout
    -- Called once the exchange ends: complete (ready state 4) only when the server answered 200.
    request:registerScriptHandler(function()
        local text = request.responseText
        if request.readyState == 4 and request.status == 200 and type(text) == "string" and text ~= "" then
            settle((text:gsub("%s+$", "")), true)
        else
            assets.log("news: no answer from " .. url .. " (status " .. tostring(request.status) .. ")")
            settle(online.kOffline, false)
        end
    end)
    request:open("GET", url)
    request:send()
end

-- The account module, when the game has one (src/account.lua, over the search paths); nil otherwise.
local account = nil
local accountLooked = false

local function accountModule()
    if not accountLooked then
        accountLooked = true
        if gx.FileUtils:getInstance():isFileExist("src/account.lua") then
            account = require("account")
        else
            assets.log("no account module; login and the shop are offline")
        end
    end
    return account
end

-- An answer given later, on the main thread, as the account module gives its own.
local function later(node, action)
    node:runAction(gx.Sequence:create(gx.DelayTime:create(0.1), gx.CallFunc:create(function() action() end)))
end

online.signedIn = false
-- What the last login answered; nil until the player tries.
online.loginMessage = nil

-- Signs the player in; done(ok, message) once. node: a node of the running scene that times the offline answer.
function online.login(node, done)
    online.loginTried = true
    local module = accountModule()
    local function finish(ok, message)
        online.signedIn = ok and true or false
        online.loginMessage = ok and ("signed in: " .. tostring(message)) or tostring(message)
        report.setLogin(ok and "signed in" or ("failed (" .. tostring(message) .. ")"))
        assets.log("login " .. (ok and "ok" or "failed") .. ": " .. tostring(message))
        done(ok, message)
    end
    if not module then
        later(node, function()
            finish(false, "login unavailable offline")
        end)
        return
    end
    module.login(finish)
end

-- Buys the item; done(ok, message) once.
function online.buy(node, item, done)
    local module = accountModule()
    local function finish(ok, message)
        assets.log("purchase of " .. item .. " " .. (ok and "ok" or "failed") .. ": " .. tostring(message))
        done(ok, message)
    end
    if not module then
        later(node, function()
            finish(false, "shop unavailable offline")
        end)
        return
    end
    module.buy(item, finish)
end

return online
