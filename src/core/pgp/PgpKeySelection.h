#pragma once

#include <QString>
#include <optional>

namespace nimbrel {

class EngineDialogs;
class MessageModel;
struct AppState;

// Which user IDs an encryption run encrypts to, and how they reach PGP's command line.

// An encrypted message and an encrypted file add the own key in different forms.
enum class EncryptTarget { Message, File };

// Sets SelectedKeyIds for encrypting to userId: the multiple-keys dialog when "Use multiple
// keys" is checked; else userId itself when a line of PUBKEYS.OUT contains it, or the key
// chooser's answer when none does. Returns the user-ID words of the command line (see
// encryptionKeyWords), or nullopt when the user cancelled. Throws RuntimeFailure when
// PUBKEYS.OUT cannot be read.
std::optional<QString> selectEncryptionKeys(AppState& state, const MessageModel& message,
                                            EngineDialogs& dialogs, const QString& userId,
                                            EncryptTarget target);

// The user-ID words for SelectedKeyIds. The list of the multiple-keys dialog is passed as it
// stands, one argument per word. Otherwise the chosen user ID is one argument whatever it
// holds, and "Encrypt to self" adds the own key as another.
QString encryptionKeyWords(const AppState& state, const MessageModel& message,
                           EncryptTarget target);

// "Encrypt to self" for a message: the recipient and the own ID reduced to their bracketed
// addresses when they have one, as two arguments between doubled double quotes
// (""<r@x> <o@y>""). ownKeyId carries its own double quotes.
QString withSelfForMessage(const QString& selectedKeyIds, const QString& ownKeyId);

// "Encrypt to self" for a file: the recipient and the whole own ID, each one argument.
QString withSelfForFile(const QString& selectedKeyIds, const QString& ownKeyId);

}  // namespace nimbrel
