#pragma once
// studio::ILocalizationManager and its binary form: the texts of the keys that scene files mark as localised.

#include <string>
#include <unordered_map>

namespace studio {

class ILocalizationManager
{
public:
    virtual ~ILocalizationManager() = default;
    /** Loads a language file in place of the current table; true when entries were read. */
    virtual bool initLanguageData(const std::string& fileName) = 0;
    /** The text of the key, or the key itself when there is none. */
    virtual std::string getLocalizationString(const std::string& key) = 0;
};

/** A key-to-text table read from a binary language file (a LanguageSet buffer). Main thread only. */
class BinLocalizationManager : public ILocalizationManager
{
public:
    /** The shared manager, made on first use with an empty table. */
    static BinLocalizationManager* getInstance();

    /** Every load starts from an empty table, so a failed one leaves no old entries. A file whose offsets lead
     *  outside it is refused like a missing one. */
    bool initLanguageData(const std::string& fileName) override;
    std::string getLocalizationString(const std::string& key) override;

private:
    std::unordered_map<std::string, std::string> m_texts;
};

/** The manager the readers ask: the binary one, made current by the first call. */
ILocalizationManager* getCurrentLocalizationManager();

} // namespace studio
