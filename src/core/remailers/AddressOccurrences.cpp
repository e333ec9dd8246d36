#include "core/remailers/AddressOccurrences.h"

#include <algorithm>
#include <utility>

namespace nimbrel {

AddressOccurrences::AddressOccurrences(const QStringList& addresses) {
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
        for (const QChar c : address) {
            if (c.unicode() < m_latinChars.size()) {
                m_latinChars.set(c.unicode());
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

bool AddressOccurrences::usedInAddresses(QChar c) const {
    return c.unicode() < m_latinChars.size() ? m_latinChars.test(c.unicode())
                                             : m_otherChars.contains(c.unicode());
}

void AddressOccurrences::findIn(QStringView text, std::vector<int>& found) const {
    if (m_lengths.empty()) {
        return;
    }
    const qsizetype shortest = m_lengths.front();
    qsizetype start = 0;
    while (start < text.size()) {
        while (start < text.size() && !usedInAddresses(text.at(start))) {
            ++start;
        }
        qsizetype end = start;
        while (end < text.size() && usedInAddresses(text.at(end))) {
            ++end;
        }
        const QStringView run = text.sliced(start, end - start);
        if (run.size() >= shortest) {
            for (const qsizetype length : m_lengths) {
                if (length > run.size()) {
                    break;
                }
                for (qsizetype at = 0; at + length <= run.size(); ++at) {
                    const auto hit = m_ids.constFind(run.sliced(at, length));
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
