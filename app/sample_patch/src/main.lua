-- The sample game as patch 1 changes it: the same game, and the image the patch brings, spinning in the play scene.
require("report_errors")

print("sample game: started (patched)")

local badge = gx.Director:getInstance():getTextureCache():addImage("res/badge.png")
samplePatchImageLoaded = badge ~= nil
print("sample game: patch image " .. (samplePatchImageLoaded and "loaded" or "missing"))

require("game").start({badge = badge})

sampleGameStarted = true
