#include "core/remailers/AddressOccurrences.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace nimbrel {

namespace {

// FNV-1a over the text, four characters at a time, folded so that the low bits, which pick
// the slot, depend on all of them.
std::size_t hashOf(QStringView text) {
    constexpr quint64 Prime = 0x100000001b3ULL;
    quint64 hash = 0xcbf29ce484222325ULL;
    const char16_t* at = text.utf16();
    qsizetype left = text.size();
    for (; left >= 4; at += 4, left -= 4) {
        quint64 word = 0;
        std::memcpy(&word, at, sizeof word);
        hash = (hash ^ word) * Prime;
    }
    for (; left > 0; ++at, --left) {
        hash = (hash ^ *at) * Prime;
    }
    return std::size_t(hash ^ (hash >> 29));
}

}  // namespace

AddressOccurrences::AddressOccurrences(const QList<QStringView>& addresses)
    : m_slots(std::bit_ceil(std::size_t(addresses.size()) * 2 + 1), -1),
      m_signatures(SignatureBits / 64, 0) {
    m_givenIds.reserve(std::size_t(addresses.size()));
    for (const QStringView address : addresses) {
        if (address.isEmpty()) {
            m_givenIds.push_back(-1);
            continue;
        }
        std::size_t slot = firstSlot(address);
        const std::size_t mask = m_slots.size() - 1;
        while (m_slots[slot] >= 0 && m_addresses[std::size_t(m_slots[slot])] != address) {
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] >= 0) {
            m_givenIds.push_back(m_slots[slot]);
            continue;
        }
        m_slots[slot] = int(m_addresses.size());
        m_givenIds.push_back(m_slots[slot]);
        m_addresses.push_back(address);
        if (std::find(m_lengths.begin(), m_lengths.end(), address.size()) == m_lengths.end()) {
            m_lengths.push_back(address.size());
        }
        if (address.size() >= 2) {
            const std::size_t bit = signature(address.utf16(), address.size());
            m_signatures[bit / 64] |= quint64(1) << (bit % 64);
        }
        for (const char16_t c : std::u16string_view(address.utf16(), std::size_t(address.size()))) {
            if (c < m_latinChars.size()) {
                m_latinChars.data()[c] = true;  // in range: no checked access needed
            } else {
                m_otherChars.insert(c);
            }
        }
    }
    std::sort(m_lengths.begin(), m_lengths.end());
}

std::size_t AddressOccurrences::firstSlot(QStringView text) const {
    return hashOf(text) & (m_slots.size() - 1);
}

int AddressOccurrences::lookUp(QStringView text) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = firstSlot(text);; slot = (slot + 1) & mask) {
        const int id = m_slots[slot];
        if (id < 0 || m_addresses[std::size_t(id)] == text) {
            return id;
        }
    }
}

// Runs shorter than the shortest address are passed over without being walked: a window of
// that length whose last character no address uses cannot hold one, so the search moves past
// it. In a capability line that skips the names and keywords around the address.
void AddressOccurrences::findIn(QStringView text, std::vector<int>& found) const {
    if (m_lengths.empty()) {
        return;
    }
    const qsizetype shortest = m_lengths.front();
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    // chars[at - 1], when there is one, is a character no address uses or the end of a run
    // already searched.
    qsizetype at = 0;
    while (at + shortest <= size) {
        const qsizetype probe = at + shortest - 1;
        if (!usedInAddresses(chars[probe])) {
            at = probe + 1;
            continue;
        }
        qsizetype start = probe;
        while (start > at && usedInAddresses(chars[start - 1])) {
            --start;
        }
        qsizetype end = probe + 1;
        while (end < size && usedInAddresses(chars[end])) {
            ++end;
        }
        findInRun(chars + start, end - start, found);
        at = end;
    }
}

void AddressOccurrences::findInRun(const char16_t* run, qsizetype runLength,
                                   std::vector<int>& found) const {
    for (const qsizetype length : m_lengths) {
        if (length > runLength) {
            break;
        }
        for (qsizetype at = 0; at + length <= runLength; ++at) {
            if (length >= 2 && !mayBeAddress(run + at, length)) {
                continue;
            }
            const int id = lookUp(QStringView(run + at, length));
            if (id >= 0) {
                found.push_back(id);
            }
        }
    }
}

}  // namespace nimbrel
