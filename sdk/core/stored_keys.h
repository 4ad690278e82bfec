#pragma once
// The SDK's user-defaults keys and keychain items, each declared here once; their bytes are what earlier installs
// stored, so they never change.

namespace sdk::keys {

/** The user-verification record: the signed-in passport and session, then the role the game reported. */
inline constexpr const char kUserRecord[] = "YongHuYanZhengXinXi";
/** The saved-account list of the login screens. */
inline constexpr const char kSavedAccounts[] = "OVZhangHaoXinXi";
/** The endpoint list. */
inline constexpr const char kEndpoints[] = "UrlStr";
/** The review state. */
inline constexpr const char kReviewState[] = "State";

// ---- The last login
inline constexpr const char kLastUserName[] = "last_username";
inline constexpr const char kLastPassword[] = "last_password";
inline constexpr const char kLastUserType[] = "last_usertype";
inline constexpr const char kLastName[] = "last_name";
inline constexpr const char kFacebookName[] = "NB_Facebook_Name";
inline constexpr const char kFacebookToken[] = "NB_Facebook_token";
inline constexpr const char kFacebookTokenTime[] = "facebooktokentime";
/** The server's game information of the last login. */
inline constexpr const char kGameInfo[] = "toCacheInfo";
/** The login id of the in-game step reports. */
inline constexpr const char kLoginId[] = "UUID";
/** The keychain item (and, from earlier storage, the user default) of the Apple sign-in record. */
inline constexpr const char kAppleRecord[] = "AppleLoginXinXi";
/** Marks the accepted login agreement. */
inline constexpr const char kLoginAgreement[] = "loginXieYiButtosn";

// ---- The guest values' user-defaults fallback
inline constexpr const char kGuestIsFirst[] = "isFirst";
inline constexpr const char kGuestId[] = "id";
inline constexpr const char kGuestSecret[] = "ps";
inline constexpr const char kGuestSiteCode[] = "siteCode";
inline constexpr const char kGuestTime[] = "t";

// ---- Purchases and the shop
inline constexpr const char kPassport[] = "IPComePassport";
inline constexpr const char kOrderContext[] = "IPComeArr";
inline constexpr const char kAllowedCurrencies[] = "IPComeCity";
inline constexpr const char kCurrencySymbol[] = "IPCurrencySymbol";
inline constexpr const char kPurchaseCounter[] = "CiShu";
inline constexpr const char kPurchaseLog[] = "IPComeChuZhi";
/** The shop's agreement flag. */
inline constexpr const char kShopAgreed[] = "xieyi";

/** The keys whose values are kept in the secret store. */
inline constexpr const char* const kSecretKeys[] = {
    kSavedAccounts, kLastUserName, kLastPassword, kFacebookName, kFacebookToken, kUserRecord,
    kGameInfo,      kPurchaseLog,  kOrderContext, kPassport,     kAppleRecord,
};

} // namespace sdk::keys
