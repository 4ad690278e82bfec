-- The sample's script errors, the updater's and the game's, go to the standard error stream with their traceback.
-- The engine calls this global with the message of any error in a call it makes into the scripts.
function __G__TRACKBACK__(message)
    io.stderr:write("sample: Lua error: " .. debug.traceback(tostring(message), 2) .. "\n")
    return message
end
