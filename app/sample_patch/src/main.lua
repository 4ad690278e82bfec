-- The sample game as patch 1 changes it: the same scene, and the image the patch brings.
print("sample game: started (patched)")

require("game").start()

local badge = gx.Director:getInstance():getTextureCache():addImage("res/badge.png")
samplePatchImageLoaded = badge ~= nil
print("sample game: patch image " .. (samplePatchImageLoaded and "loaded" or "missing"))

sampleGameStarted = true
