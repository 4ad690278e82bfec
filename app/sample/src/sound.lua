-- The game's sound: music through the simple audio engine, taps through its effects, coins through the audio
-- engine. The sound check box switches it all; every sound that starts is counted for the summary line.
local assets = require("assets")
local report = require("report")

local sound = {}

sound.kMusic = "res/music.wav"
sound.kTap = "res/tap.wav"
sound.kCoin = "res/coin.wav"

local enabled = true
local musicOn = false

local function simple()
    return gx.SimpleAudioEngine and gx.SimpleAudioEngine:getInstance()
end

local function engine()
    return gxexp and gxexp.AudioEngine
end

function sound.isEnabled()
    return enabled
end

-- Starts the looping music (once; a second call while it plays does nothing).
function sound.startMusic()
    local player = simple()
    if not enabled or musicOn then
        return
    end
    if not player then
        assets.missing("simple audio engine", "gx.SimpleAudioEngine is not bound")
        return
    end
    player:playMusic(sound.kMusic, true)
    musicOn = true
    report.soundPlayed()
end

function sound.stopMusic()
    local player = simple()
    if player and musicOn then
        player:stopMusic()
    end
    musicOn = false
end

-- Pauses or resumes everything that plays: the music and the audio engine's sounds.
function sound.pause()
    local player = simple()
    if player and musicOn then
        player:pauseMusic()
    end
    if engine() then
        engine():pauseAll()
    end
end

function sound.resume()
    local player = simple()
    if player and musicOn then
        player:resumeMusic()
    end
    if engine() then
        engine():resumeAll()
    end
end

-- A tap on a control: a short effect of the simple audio engine.
function sound.tap()
    local player = simple()
    if enabled and player and player:playEffect(sound.kTap) ~= 0 then
        report.soundPlayed()
    end
end

-- A coin: played by the audio engine (-1 means it could not start).
function sound.coin()
    if not enabled then
        return
    end
    if not engine() then
        assets.missing("audio engine", "gxexp.AudioEngine is not bound")
        return
    end
    if engine():play2d(sound.kCoin, false, 0.6) ~= -1 then
        report.soundPlayed()
    end
end

-- The sound check box: off stops the music, on starts it again.
function sound.setEnabled(on)
    enabled = on
    if on then
        sound.startMusic()
    else
        sound.stopMusic()
        if engine() then
            engine():stopAll()
        end
    end
end

return sound
