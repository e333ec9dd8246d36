#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include <bitset>
#include <vector>

namespace nimbrel {

// Finds which of many addresses occur in a text, as case-sensitive substrings, in one pass over
// the text instead of one search per address. An occurrence can only lie inside a run of
// characters that some address uses, so only the windows of those runs whose lengths are
// address lengths are looked up.
class AddressOccurrences {
  public:
    // Each distinct non-empty address gets an id, 0, 1, ... in first-seen order.
    explicit AddressOccurrences(const QStringList& addresses);

    // The address's id, or -1 for an empty or unknown address.
    int id(QStringView address) const;
    int count() const { return int(m_addresses.size()); }

    // Appends the id of every address that occurs in text; an id may come more than once.
    void findIn(QStringView text, std::vector<int>& found) const;

  private:
    bool usedInAddresses(QChar c) const;

    QStringList m_addresses;           // the distinct addresses, by id
    QHash<QStringView, int> m_ids;     // views into m_addresses
    std::vector<qsizetype> m_lengths;  // the distinct address lengths, ascending
    std::bitset<256> m_latinChars;     // the Latin-1 characters the addresses use
    QSet<char16_t> m_otherChars;       // and any others
};

}  // namespace nimbrel
