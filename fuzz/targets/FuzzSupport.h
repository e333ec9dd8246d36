#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace nimbrel::fuzz {

// A property of a parser that the input broke: the input is kept by libFuzzer as a crash.
#define NIMBREL_FUZZ_CHECK(condition)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// One folder for the whole run, standing in for the program directory; in memory where the
// system offers it, as every run writes its files anew.
inline const QDir& workFolder() {
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/nimbrel-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/nimbrel-fuzz-XXXXXX"));
    static const QDir dir(folder.path());
    return dir;
}

inline void putFile(const QString& name, const QByteArray& bytes) {
    QFile file(workFolder().filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::abort();  // the fuzzer's own folder must be writable
    }
}

// A name made of letters, digits and inner blanks: one that a profile file can hold exactly.
inline QString plainName(FuzzedDataProvider& input, std::size_t maxLength) {
    static constexpr char Alphabet[] = "abcXYZ019 ._-";
    const std::string raw = input.ConsumeRandomLengthString(maxLength);
    QString name;
    for (const char c : raw) {
        name += QLatin1Char(Alphabet[static_cast<unsigned char>(c) % (sizeof Alphabet - 1)]);
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("k") : name;
}

// The input cut into lines at line feeds, each without its carriage return, as the list
// readers see a file.
inline QStringList linesOf(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    return lines;
}

}  // namespace nimbrel::fuzz
