-- The sample game: announces itself; the client reports the flag it sets.
print("sample game: started")

sampleGameStarted = true
