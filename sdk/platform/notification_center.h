#pragma once
// NotificationCenter: the SDK's notifications between its parts, by name, with an optional payload.

#include "sdk/base/sdk_value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sdk {

/** One posted notification. */
struct Notification
{
    std::string name;
    /** The payload ("user information"); nothing when the poster gave none. */
    std::optional<SdkValue> userInfo;
};

/**
 * Observers by notification name. post runs the observers of the name on the posting thread, in the order they were
 * added, outside the centre's lock: an observer may post, add or remove observers. An observer removed while a post
 * is running on another thread may still run once for that post.
 */
class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification&)>;

    /** Keeps an observer registered while it lives; moving keeps the registration, release keeps it for good. */
    class Token
    {
    public:
        Token() = default;
        ~Token();
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

        /** Removes the observer now. */
        void reset();
        /** The observer stays registered for the rest of the process. */
        void release() { m_id = 0; }
        bool isActive() const { return m_id != 0; }

    private:
        friend class NotificationCenter;
        explicit Token(uint64_t id) : m_id(id) {}
        uint64_t m_id = 0;
    };

    NotificationCenter() = delete;

    /** Registers the observer for the name (the default centre, any sender). */
    static Token addObserver(const std::string& name, Observer observer);
    /** Runs every observer of the name with the notification, on this thread. */
    static void post(const std::string& name, const std::optional<SdkValue>& userInfo = std::nullopt);
};

} // namespace sdk
