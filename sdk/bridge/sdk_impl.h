#pragma once
// SDKImpl: the SDK side of the script functions the dispatcher recognises.

/** Handlers of the scripts' SDK requests. */
class SDKImpl
{
public:
    /** Answers the pending "logout" requests: the oldest with bundle "game" (else the oldest) gets "ok", the rest
     *  end without an answer. */
    static void notifyLogout();
};
