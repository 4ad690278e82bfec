-- The sample's updater: nothing to fetch here, so it hands over to the game at once.
print("sample updater: no patches to fetch")

local updater = gx.AssetsManagerEx:getInstance()
if updater then
    updater:onLuaSuccess()
end
