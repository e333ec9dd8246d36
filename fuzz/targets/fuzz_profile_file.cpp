// The settings file reader and writer on any file: a written key reads back as stored, and no
// other key changes.
#include "platform/ProfileFile.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

// The leading input bytes choose names, value and probes, and what is left becomes the file, so
// the consuming calls must keep this order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const QString section = plainName(input, 12);
    const QString key = plainName(input, 12);
    const QString value = plainName(input, 200);
    struct Probe {
        QString section;
        QString key;
        QString before;
    };
    // Other keys, read once before the write and again after it, to show that the write left them
    // alone.
    QList<Probe> probes;
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        probes.append({plainName(input, 8), plainName(input, 8), {}});
    }
    const QByteArray file = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    const QString path = workFolder().filePath(QStringLiteral("NIMBREL.INI"));
    putFile(QStringLiteral("NIMBREL.INI"), file);

    // Opened only after the file is in place; each probe is then read both through this object and
    // straight from disk, and the two must agree.
    CachedProfileFile kept(path);
    for (Probe& probe : probes) {
        probe.before = kept.readString(probe.section, probe.key);
        NIMBREL_FUZZ_CHECK(probe.before == ProfileFile::readString(path, probe.section, probe.key));
    }
    NIMBREL_FUZZ_CHECK(kept.writeString(section, key, value));
    // A read returns at most ReadBufferSize - 1 characters, so a longer value is expected back
    // cut.
    const QString stored = value.left(ProfileFile::ReadBufferSize - 1);
    NIMBREL_FUZZ_CHECK(kept.readString(section, key) == stored);
    NIMBREL_FUZZ_CHECK(ProfileFile::readString(path, section, key) == stored);
    for (const Probe& probe : probes) {
        // Names match without regard to case, so a probe "KEY" is the written "key" and may
        // change.
        const bool same = probe.section.compare(section, Qt::CaseInsensitive) == 0 &&
                          probe.key.compare(key, Qt::CaseInsensitive) == 0;
        if (!same) {
            NIMBREL_FUZZ_CHECK(ProfileFile::readString(path, probe.section, probe.key) ==
                               probe.before);
        }
    }
    return 0;
}
