-- The player's account through the publisher SDK's script door: a guest login on the SDK's login screen and the
-- purchase of one item in its web shop. Each operation calls done(ok, message) exactly once, at the earliest on the
-- next frame and always on the main thread: done(true, ...) once the SDK signed the player in or delivered the item,
-- done(false, message) with the message the SDK showed when it failed (offline, refused), or why it could not start.
local account = {
    -- The passport of the signed-in player; nil until a login succeeds.
    passport = nil,
    -- Items delivered by the shop in this run, by name.
    purchases = {},
}

-- The open login and purchase: each a table {done = f}; nil when none is open.
local openLogin = nil
local openPurchase = nil
-- The message of the shop's last failure, told before its "error" answer.
local shopFailure = nil

-- Calls f on the next frame, once.
local function later(f)
    local director = gx and gx.Director and gx.Director:getInstance()
    local scheduler = director and director:getScheduler()
    if not scheduler then
        f()
        return
    end
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        f()
    end, 0, false)
end

local function finish(operation, ok, message)
    if operation.finished then
        return
    end
    operation.finished = true
    later(function() operation.done(ok, message) end)
end

-- A JSON text of a table of texts (the door's bundle).
local function jsonObject(fields)
    local parts = {}
    for _, key in ipairs(fields) do
        local value = tostring(fields[key] or "")
        value = value:gsub('[%c"\\]', function(c) return string.format("\\u%04x", c:byte()) end)
        parts[#parts + 1] = string.format('"%s":"%s"', key, value)
    end
    return "{" .. table.concat(parts, ",") .. "}"
end

-- Hands the call to the SDK; false and the reason when there is no door.
local function callDoor(name, bundle, callback)
    if not (LuaObjcBridge and LuaObjcBridge.callStaticMethod) then
        return false, "no publisher SDK"
    end
    local ok, result = LuaObjcBridge.callStaticMethod("SDKDelegate", "proxy",
        {funcName = name, bundle = bundle, callback = callback})
    if not ok then
        return false, "the SDK refused the call (" .. tostring(result) .. ")"
    end
    return true
end

-- The SDK tells these globals what its screens showed when a login attempt or a purchase failed.
function SDKLoginFailed(message)
    local operation = openLogin
    openLogin = nil
    if operation then
        finish(operation, false, message)
    end
end

function SDKPayFailed(message)
    shopFailure = message
end

-- Opens the SDK's login screen; the player (the scripted input, in a headless run) signs in there.
function account.login(done)
    local operation = {done = done}
    if openLogin then
        finish(operation, false, "a login is already open")
        return
    end
    openLogin = operation
    local started, why = callDoor("login", "{}", function(answer)
        -- The answer is the login JSON; the passport is all the game keeps of it.
        local passport = tostring(answer):match('"passport"%s*:%s*"?([^",%s}]+)')
        if passport then
            account.passport = passport
        end
        if openLogin == operation then
            openLogin = nil
        end
        if passport then
            finish(operation, true, "signed in")
        else
            finish(operation, false, tostring(answer))
        end
    end)
    if not started then
        openLogin = nil
        finish(operation, false, why)
    end
end

-- Opens the SDK's web shop on the item (a product identifier, or a table {id = ..., name = ...}); the page's and
-- the store's part are played by the player (the scripted input). The item is credited once the SDK says it was
-- delivered.
function account.buy(item, done)
    local operation = {done = done}
    local id = type(item) == "table" and item.id or item
    local name = type(item) == "table" and (item.name or item.id) or item
    if type(id) ~= "string" or id == "" then
        finish(operation, false, "no item to buy")
        return
    end
    if openPurchase then
        finish(operation, false, "a purchase is already open")
        return
    end
    openPurchase = operation
    shopFailure = nil
    local bundle = jsonObject({"area_id", "productName", "productID", "extInfo", "roleId",
        area_id = "1", productName = name, productID = id, extInfo = "sample", roleId = account.passport or "0"})
    local started, why = callDoor("pay", bundle, function(answer)
        openPurchase = nil
        if answer == "ok" then
            account.purchases[name] = (account.purchases[name] or 0) + 1
            finish(operation, true, name .. " delivered")
        else
            finish(operation, false, shopFailure or tostring(answer))
        end
    end)
    if not started then
        openPurchase = nil
        finish(operation, false, why)
    end
end

return account
