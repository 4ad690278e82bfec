-- The sample game as the application ships it.
require("report_errors")

print("sample game: started")

require("game").start()

sampleGameStarted = true
