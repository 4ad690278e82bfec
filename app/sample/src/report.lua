-- What the game tells the client's summary line: gx-client prints the global gameReport at the end of a run.
local report = {soundsPlayed = 0, login = "not tried", news = "not fetched"}

local function publish()
    gameReport = string.format("sounds played: %d, login: %s, news: %s", report.soundsPlayed, report.login,
                               report.news)
end

function report.soundPlayed()
    report.soundsPlayed = report.soundsPlayed + 1
    publish()
end

function report.setLogin(text)
    report.login = text
    publish()
end

function report.setNews(text)
    report.news = text
    publish()
end

publish()
return report
