#include "core/remailers/AddressOccurrences.h"

#include <algorithm>
#include <utility>

namespace nimbrel {

AddressOccurrences::AddressOccurrences(const QStringList& addresses)
    : m_signatures(SignatureBits / 64, 0) {
    m_addresses.reserve(addresses.size());
    m_ids.reserve(addresses.size());
    for (const QString& address : addresses) {
        if (address.isEmpty() || m_ids.contains(address)) {
            continue;
        }
        // The views point into the strings' character data, which m_addresses keeps alive.
        m_addresses.append(address);
        m_ids.insert(QStringView(std::as_const(m_addresses).last()), int(m_addresses.size() - 1));
        m_lengths.push_back(address.size());
        if (address.size() >= 2) {
            const std::size_t bit = signature(QStringView(address).utf16(), address.size());
            m_signatures[bit / 64] |= quint64(1) << (bit % 64);
        }
        for (const QChar c : address) {
            if (c.unicode() < m_latinChars.size()) {
                m_latinChars[c.unicode()] = true;
            } else {
                m_otherChars.insert(c.unicode());
            }
        }
    }
    std::sort(m_lengths.begin(), m_lengths.end());
    m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
}

int AddressOccurrences::id(QStringView address) const {
    return m_ids.value(address, -1);
}

void AddressOccurrences::findIn(QStringView text, std::vector<int>& found) const {
    if (m_lengths.empty()) {
        return;
    }
    const qsizetype shortest = m_lengths.front();
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        while (start < size && !usedInAddresses(chars[start])) {
            ++start;
        }
        qsizetype end = start;
        while (end < size && usedInAddresses(chars[end])) {
            ++end;
        }
        const qsizetype runLength = end - start;
        if (runLength >= shortest) {
            for (const qsizetype length : m_lengths) {
                if (length > runLength) {
                    break;
                }
                for (qsizetype at = start; at + length <= end; ++at) {
                    if (length >= 2 && !mayBeAddress(chars + at, length)) {
                        continue;
                    }
                    const auto hit = m_ids.constFind(QStringView(chars + at, length));
                    if (hit != m_ids.constEnd()) {
                        found.push_back(*hit);
                    }
                }
            }
        }
        start = end;
    }
}

}  // namespace nimbrel
