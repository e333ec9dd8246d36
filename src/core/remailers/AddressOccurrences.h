#pragma once

#include <QList>
#include <QSet>
#include <QStringView>

#include <array>
#include <vector>

namespace nimbrel {

// Finds which of many addresses occur in a text, as case-sensitive substrings, in one pass over
// the text instead of one search per address. An occurrence can only lie inside a run of
// characters that some address uses, so only the windows of those runs whose lengths are
// address lengths are looked up.
class AddressOccurrences {
  public:
    // Each distinct non-empty address gets an id, 0, 1, ... in first-seen order. The index
    // refers to the addresses' characters, which must outlive it.
    explicit AddressOccurrences(const QList<QStringView>& addresses);

    // The id of the i-th address given, or -1 for an empty one.
    int idAt(qsizetype i) const { return m_givenIds[std::size_t(i)]; }
    int count() const { return int(m_addresses.size()); }

    // Appends the id of every address that occurs in text; an id may come more than once.
    void findIn(QStringView text, std::vector<int>& found) const;

  private:
    bool usedInAddresses(char16_t c) const {
        return c < m_latinChars.size() ? m_latinChars[c] : m_otherChars.contains(c);
    }
    void findInRun(const char16_t* run, qsizetype runLength, std::vector<int>& found) const;
    // A few bits from the ends and the length of a text, so that most windows that are no
    // address are told apart without hashing them whole.
    static std::size_t signature(const char16_t* text, qsizetype length) {
        const std::size_t mixed =
            ((std::size_t(text[0]) * 31 + text[1]) * 31 + text[length - 2]) * 31 + text[length - 1];
        return (mixed * 31 + std::size_t(length)) % SignatureBits;
    }
    bool mayBeAddress(const char16_t* text, qsizetype length) const {
        const std::size_t bit = signature(text, length);
        return (m_signatures[bit / 64] >> (bit % 64) & 1U) != 0;
    }
    // The id of the address with these characters, or -1.
    int lookUp(QStringView text) const;
    std::size_t firstSlot(QStringView text) const;

    static constexpr std::size_t SignatureBits = 1 << 16;

    std::vector<QStringView> m_addresses;  // the distinct addresses, by id
    // An open-addressing hash table of the ids, at most half full; -1 marks a free slot.
    std::vector<int> m_slots;
    std::vector<int> m_givenIds;           // the id of each address as given
    std::vector<qsizetype> m_lengths;      // the distinct address lengths, ascending
    std::array<bool, 256> m_latinChars{};  // the Latin-1 characters the addresses use
    std::vector<quint64> m_signatures;     // the signatures of the addresses, one bit each
    QSet<char16_t> m_otherChars;           // and any others
};

}  // namespace nimbrel
