#pragma once
// SDKImpl: the SDK side of the script functions the dispatcher recognises.

/** Handlers of the scripts' SDK requests. */
class SDKImpl
{
public:
    /** Answers the pending "logout" requests: the one with bundle "game" (else the first) gets "ok", the rest go. */
    static void notifyLogout();
};
