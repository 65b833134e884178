/*
 * Turns a stored list value into its texts, in the order of the list, and counts the items that
 * are not texts.
 */
#include "platform/defaults_store.h"

#include <QJsonValue>

namespace tw {

std::optional<StoredTexts> DefaultsStore::textsOf(const QVariant& list) {
    // A number's toList() is an empty list too, so the type is checked first to tell it from a
    // stored empty list.
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList) return std::nullopt;
    StoredTexts result;
    for (const QVariant& item : list.toList()) {
        if (item.metaType() == QMetaType::fromType<StoredText>()) result.texts.push_back(item.value<StoredText>());
        else if (item.typeId() == QMetaType::QString) result.texts.emplace_back(item.toString());
        else if (item.typeId() == QMetaType::QJsonValue && item.toJsonValue().isString())
            result.texts.emplace_back(item.toJsonValue().toString());
        else ++result.skipped;
    }
    return result;
}

} // namespace tw
