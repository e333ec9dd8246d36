#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// Makes a program the desktop's default handler of URL schemes ("mailto", "https") in a
// throwaway home, as the desktop's settings would: a desktop entry named entry in
// dataHome/applications whose Exec line is exec (with %u for the URL), and its line for each
// scheme in configHome/mimeapps.list. False when a file cannot be written.
bool registerSchemeHandler(const QString& configHome, const QString& dataHome, const QString& entry,
                           const QString& exec, const QStringList& schemes);

}  // namespace nimbrel
