-- The sample game as the application ships it; the client reports the flag it sets.
print("sample game: started")

require("game").start()

sampleGameStarted = true
