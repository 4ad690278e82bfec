/*
 * Reads a verified LanguageSet buffer into a hash map and answers key lookups from it. Keys and
 * texts are copied into strings, so the file's bytes are needed only during the load.
 * getCurrentLocalizationManager returns the same shared object as getInstance, so a table loaded
 * through one serves both.
 */
#include "gx/studio/loader/localization_manager.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/base/log.h"

namespace studio {

BinLocalizationManager* BinLocalizationManager::getInstance()
{
    static BinLocalizationManager* s_instance = new BinLocalizationManager();
    return s_instance;
}

bool BinLocalizationManager::initLanguageData(const std::string& fileName)
{
    m_texts.clear();
    const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(fileName);
    if (data.isNull())
        return false;
    flatbuffers::Verifier verifier(data.getBytes(), static_cast<size_t>(data.getSize()), detail::kMaxSceneDepth);
    // The null argument means that no file identifier is asked for; only the structure is checked.
    if (!verifier.VerifyBuffer<schema::LanguageSet>(nullptr)) {
        gx::log("BinLocalizationManager: \"%s\" is not a language file", fileName.c_str());
        return false;
    }
    const auto* set = flatbuffers::GetRoot<schema::LanguageSet>(data.getBytes());
    const auto* items = set->languageItems();
    if (!items || items->size() == 0)
        return false;
    for (const schema::LanguageItem* item : *items) {
        if (!item)
            continue;
        std::string key = detail::text(item->itemKey());
        // Of two items with one key the later stands. An item with an empty text is still stored,
        // so its lookup gives the empty text and not the key.
        if (!key.empty())
            m_texts[std::move(key)] = detail::text(item->itemText());
    }
    return true;
}

std::string BinLocalizationManager::getLocalizationString(const std::string& key)
{
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? key : found->second;
}

ILocalizationManager* getCurrentLocalizationManager()
{
    static ILocalizationManager* s_current = BinLocalizationManager::getInstance();
    return s_current;
}

} // namespace studio
