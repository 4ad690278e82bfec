#pragma once
// Small pieces the login controller's files share: view makers and the texts of a reply.

#include "sdk/login/login_controller.h"
#include "sdk/core/input_rules.h"
#include "sdk/base/sdk_value.h"
#include "sdk/platform/ui_view.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk::login_parts {

/** The values of the mode markers: the bind marker before a bind, the delete marker before a deletion. */
constexpr const char kBindModeMarker[] = "ssss";
constexpr const char kDeleteModeMarker[] = "ShanChu";

inline std::shared_ptr<ImageView> imageView(const Rect& frame, const std::string& image)
{
    auto view = std::make_shared<ImageView>(frame);
    view->image = image;
    return view;
}

inline std::shared_ptr<ImageView> greyLine(const Rect& frame)
{
    auto line = imageView(frame, std::string());
    line->backgroundColor = Color::lightGrayColor();
    return line;
}

inline std::shared_ptr<Label> label(const Rect& frame, const std::string& text, TextAlignment alignment)
{
    auto view = std::make_shared<Label>(frame);
    view->text = text;
    view->textAlignment = alignment;
    view->adjustsFontSizeToFitWidth = true;
    return view;
}

inline std::shared_ptr<Button> systemButton(const Rect& frame, const std::string& title)
{
    auto button = std::make_shared<Button>(Button::Type::System, frame);
    button->setTitle(title, ControlState::Normal);
    button->titleAdjustsFontSizeToFitWidth = true;
    return button;
}

/** A field's text; empty when there is no field. */
inline std::string fieldText(const std::shared_ptr<TextField>& field)
{
    return field ? field->text : std::string();
}

/** The icon of a login-way code; empty for a code outside the table. */
inline std::string wayIcon(const std::string& code)
{
    using Self = LoginController;
    if (code == Self::kGuest)
        return "hn_sw";
    if (code == Self::kAccount)
        return "hn_zhlogin";
    if (code == Self::kFacebook)
        return "hn_fb";
    if (code == Self::kGameCenter)
        return "hn_gC";
    if (code == Self::kApple)
        return "hn_applelogin";
    return std::string();
}

/** A value as text ("%@"): "(null)" when it is missing. */
inline std::string textOf(const SdkValue* value)
{
    return SdkValue::textForm(value);
}

inline std::string textOf(const std::optional<SdkValue>& value)
{
    return SdkValue::textForm(value ? &*value : nullptr);
}

inline std::string codeOf(const std::optional<SdkValue>& reply)
{
    return textOf(reply ? reply->find("code") : nullptr);
}

inline std::string messageOf(const std::optional<SdkValue>& reply)
{
    return textOf(reply ? reply->find("msg") : nullptr);
}

/** "code:%@,msg:%@" of a reply; never more of it. */
inline std::string failureMessage(const std::optional<SdkValue>& reply)
{
    return "code:" + codeOf(reply) + ",msg:" + messageOf(reply);
}

/** The input rules a typed text must keep to. */
enum class Rule
{
    UserName,
    Password,
    Email,
};

/** The message of the first text, in order, that breaks its rule; nothing when all keep to theirs. */
inline std::optional<std::string> firstFailure(const std::vector<std::pair<Rule, const std::string*>>& checks)
{
    for (const auto& [rule, text] : checks) {
        switch (rule) {
        case Rule::UserName:
            if (!InputRules().isUserName(*text))
                return std::string(LoginController::kUserNameRuleMessage);
            break;
        case Rule::Password:
            if (!InputRules().isPassword(*text))
                return std::string(LoginController::kPasswordRuleMessage);
            break;
        case Rule::Email:
            if (!InputRules().isEmail(*text))
                return std::string("email input error");
            break;
        }
    }
    return std::nullopt;
}

} // namespace sdk::login_parts
